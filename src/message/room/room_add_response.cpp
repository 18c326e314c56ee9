/*
 * Constructs the room add answer, blank or from its request, and instantiates its codec.
 */
#include "message/room/room_add_response.h"

#include "message/room/room_add_request.h"
#include "message/wire_codec.h"

namespace tav {

room_add_response::room_add_response() : message_codec(message_type) {}

room_add_response::room_add_response(const std::shared_ptr<room_add_request>& request) : message_codec(request) {}

// `wire()` lists no own fields, yet the count is 1.
static_assert(wire_element_count<room_add_response> == 1, "the list holds the stated number of elements");

template class message_codec<room_add_response, room_response>;

} // namespace tav
