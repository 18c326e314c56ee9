#include "message/room/room_add_file_request.h"

#include "message/field_checks.h"
#include "message/room/room_name.h"
#include "message/wire_codec.h"

namespace tav {

room_add_file_request::room_add_file_request() : message_codec(message_type) {}

void room_add_file_request::validate()
{
    if (social_id == 0)
        trim_plain_name(name);
}

bool room_add_file_request::valid() const
{
    // An upload names no file yet: the room's rule, not the file's.
    return room_request::valid() && wire::own_fields_valid(*this) && upload_size >= size;
}

static_assert(wire_element_count<room_add_file_request> == 14, "the list holds the stated number of elements");

template class message_codec<room_add_file_request, room_file_request>;

} // namespace tav
