#include "message/note/note_add_file_request.h"

#include "message/field_checks.h"
#include "message/room/room_name.h"
#include "message/wire_codec.h"

namespace tav {

static_assert(wire_element_count<note_add_file_request> == 15, "the list holds the stated number of elements");

note_add_file_request::note_add_file_request() : message_codec(message_type) {}

bool note_add_file_request::valid() const
{
    // The note and file ids come later, so the base's id rules give way to the request
    // part's. A plain name of blanks is valid until `validate()` trims it to nothing; the
    // upload then refuses it, as the room uploads do.
    return data_request::valid() && wire::own_fields_valid(*this) && upload_size >= size;
}

void note_add_file_request::validate()
{
    if (!encrypted())
        trim_plain_name(name);
}

template class message_codec<note_add_file_request, note_file_request>;

} // namespace tav
