/*
 * Constructs the room edit request and instantiates its codec.
 */
#include "message/room/room_edit_request.h"

#include "message/wire_codec.h"

namespace tav {

room_edit_request::room_edit_request() : message_codec(message_type) {}

// Fourteen own fields, from mask to color, plus the base make 15.
static_assert(wire_element_count<room_edit_request> == 15, "the list holds the stated number of elements");

template class message_codec<room_edit_request, room_request>;

} // namespace tav
