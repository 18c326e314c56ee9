/*
 * Compiles the codec of the download request in this one source and pins its wire list at three
 * elements.
 */
#include "message/room/room_get_file_data_request.h"

#include "message/wire_codec.h"

namespace tav {

room_get_file_data_request::room_get_file_data_request() : message_codec(message_type) {}

static_assert(wire_element_count<room_get_file_data_request> == 3, "the list holds the stated number of elements");

template class message_codec<room_get_file_data_request, room_file_request>;

} // namespace tav
