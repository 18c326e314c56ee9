/*
 * Builds the room list answer, either bare or from its request, and instantiates its codec.
 */
#include "message/channel/channel_get_rooms_response.h"

#include "message/wire_codec.h"

namespace tav {

// One element is the base part, the other is `rooms`.
static_assert(wire_element_count<channel_get_rooms_response> == 2, "the list holds the stated number of elements");

channel_get_rooms_response::channel_get_rooms_response() : message_codec(message_type) {}

channel_get_rooms_response::channel_get_rooms_response(const std::shared_ptr<channel_request>& request)
    : message_codec(request) {}

template class message_codec<channel_get_rooms_response, channel_response>;

} // namespace tav
