/*
 * Builds the mute response, blank with its fixed type or from a request, and instantiates its
 * codec.
 */
#include "message/room/room_mute_voip_user_response.h"

#include "message/room/room_mute_voip_user_request.h"
#include "message/wire_codec.h"

namespace tav {

room_mute_voip_user_response::room_mute_voip_user_response() : message_codec(message_type) {}

room_mute_voip_user_response::room_mute_voip_user_response(const std::shared_ptr<room_mute_voip_user_request>& request)
    : message_codec(request)
{
}

// The wire list names no field of its own, so the base alone makes 1.
static_assert(wire_element_count<room_mute_voip_user_response> == 1, "the list holds the stated number of elements");

template class message_codec<room_mute_voip_user_response, room_response>;

} // namespace tav
