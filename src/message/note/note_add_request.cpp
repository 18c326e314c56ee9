#include "message/note/note_add_request.h"

#include "message/field_checks.h"
#include "message/wire_codec.h"

namespace tav {

static_assert(wire_element_count<note_add_request> == 16, "the list holds the stated number of elements");

note_add_request::note_add_request() : message_codec(message_type) {}

bool note_add_request::valid() const
{
    // The note has no id yet, so the base's id rule gives way to the request part's.
    return data_request::valid() && wire::own_fields_valid(*this);
}

template class message_codec<note_add_request, note_request>;

} // namespace tav
