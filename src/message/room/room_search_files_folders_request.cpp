/*
 * Builds the file and folder search request with its fixed type and instantiates its codec.
 */
#include "message/room/room_search_files_folders_request.h"

#include "message/wire_codec.h"

namespace tav {

room_search_files_folders_request::room_search_files_folders_request() : message_codec(message_type) {}

// The base and one own field make 2.
static_assert(wire_element_count<room_search_files_folders_request> == 2, "the list holds the stated number of elements");

template class message_codec<room_search_files_folders_request, room_request>;

} // namespace tav
