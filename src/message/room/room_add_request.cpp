#include "message/room/room_add_request.h"

#include "message/field_checks.h"
#include "message/wire_codec.h"

namespace tav {

room_add_request::room_add_request() : message_codec(message_type) {}

bool room_add_request::valid() const
{
    // The room does not exist yet: the channel is required instead of the room.
    return data_request::valid() && channel_id != 0 && wire::own_fields_valid(*this);
}

static_assert(wire_element_count<room_add_request> == 14, "the list holds the stated number of elements");

template class message_codec<room_add_request, room_request>;

} // namespace tav
