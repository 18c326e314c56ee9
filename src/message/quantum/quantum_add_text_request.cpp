#include "message/quantum/quantum_add_text_request.h"

#include "message/field_checks.h"
#include "message/wire_codec.h"

namespace tav {

static_assert(wire_element_count<quantum_add_text_request> == 6, "the list holds the stated number of elements");

quantum_add_text_request::quantum_add_text_request() : message_codec(message_type) {}

bool quantum_add_text_request::valid() const
{
    // A new text has no id yet: the quantum's rule, then some content.
    return quantum_request::valid() && wire::own_fields_valid(*this) &&
           (!text.empty() || files != 0 || !mentions.empty());
}

template class message_codec<quantum_add_text_request, quantum_text_request>;

} // namespace tav
