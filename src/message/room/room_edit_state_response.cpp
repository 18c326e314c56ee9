/*
 * Constructs the answer to a state edit, blank or from its request, and instantiates its codec.
 */
#include "message/room/room_edit_state_response.h"

#include "message/room/room_edit_state_request.h"
#include "message/wire_codec.h"

namespace tav {

room_edit_state_response::room_edit_state_response() : message_codec(message_type) {}

room_edit_state_response::room_edit_state_response(const std::shared_ptr<room_edit_state_request>& request)
    : message_codec(request)
{
}

// The base itself counts as the one element; no field is added here.
static_assert(wire_element_count<room_edit_state_response> == 1, "the list holds the stated number of elements");

template class message_codec<room_edit_state_response, room_response>;

} // namespace tav
