/*
 * Builds the folder search response, blank or from a request, and instantiates its codec.
 */
#include "message/room/room_search_folders_response.h"

#include "message/room/room_search_folders_request.h"
#include "message/wire_codec.h"

namespace tav {

room_search_folders_response::room_search_folders_response() : message_codec(message_type) {}

// The body copies nothing itself: what comes from the request is what the base constructor takes.
room_search_folders_response::room_search_folders_response(const std::shared_ptr<room_search_folders_request>& request)
    : message_codec(request)
{
}

static_assert(wire_element_count<room_search_folders_response> == 2, "the list holds the stated number of elements");

template class message_codec<room_search_folders_response, room_response>;

} // namespace tav
