/*
 * Builds the mute request with its fixed type and instantiates its codec here.
 */
#include "message/room/room_mute_voip_user_request.h"

#include "message/wire_codec.h"

namespace tav {

room_mute_voip_user_request::room_mute_voip_user_request() : message_codec(message_type) {}

// The base counts as 1 and `user_id` adds 1, giving 2.
static_assert(wire_element_count<room_mute_voip_user_request> == 2, "the list holds the stated number of elements");

template class message_codec<room_mute_voip_user_request, room_request>;

} // namespace tav
