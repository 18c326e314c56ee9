#include "message/room/room_add_folder_request.h"

#include "message/field_checks.h"
#include "message/room/room_name.h"
#include "message/wire_codec.h"

namespace tav {

room_add_folder_request::room_add_folder_request() : message_codec(message_type) {}

void room_add_folder_request::validate()
{
    if (social_id == 0)
        trim_plain_name(name);
}

bool room_add_folder_request::valid() const
{
    // The folder does not exist yet: the room's rule, not the folder's.
    return room_request::valid() && wire::own_fields_valid(*this);
}

static_assert(wire_element_count<room_add_folder_request> == 9, "the list holds the stated number of elements");

template class message_codec<room_add_folder_request, room_folder_request>;

} // namespace tav
