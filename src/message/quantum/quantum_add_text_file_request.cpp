#include "message/quantum/quantum_add_text_file_request.h"

#include "message/field_checks.h"
#include "message/wire_codec.h"

namespace tav {

static_assert(wire_element_count<quantum_add_text_file_request> == 12,
              "the list holds the stated number of elements");

quantum_add_text_file_request::quantum_add_text_file_request() : message_codec(message_type) {}

bool quantum_add_text_file_request::valid() const
{
    // The text and file do not exist yet: the quantum's rule, then the file's own.
    return quantum_request::valid() && wire::own_fields_valid(*this) && upload_size >= size;
}

template class message_codec<quantum_add_text_file_request, quantum_text_file_request>;

} // namespace tav
