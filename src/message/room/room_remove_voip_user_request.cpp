#include "message/room/room_remove_voip_user_request.h"

#include "message/field_checks.h"
#include "message/wire_codec.h"

namespace tav {

room_remove_voip_user_request::room_remove_voip_user_request() : message_codec(message_type) {}

bool room_remove_voip_user_request::valid() const
{
    // The leaving user is the sender, whatever the request carries.
    return room_request::valid() && wire::own_fields_valid(*this);
}

static_assert(wire_element_count<room_remove_voip_user_request> == 1, "the list holds the stated number of elements");

template class message_codec<room_remove_voip_user_request, room_user_request>;

} // namespace tav
