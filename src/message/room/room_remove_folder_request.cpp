/*
 * Builds the folder removal request with its fixed type and instantiates its codec.
 */
#include "message/room/room_remove_folder_request.h"

#include "message/wire_codec.h"

namespace tav {

room_remove_folder_request::room_remove_folder_request() : message_codec(message_type) {}

// No own field is listed; the base counts as 1.
static_assert(wire_element_count<room_remove_folder_request> == 1, "the list holds the stated number of elements");

template class message_codec<room_remove_folder_request, room_folder_request>;

} // namespace tav
