/*
 * Builds the response to type 3010, blank or from a request, and instantiates its codec.
 */
#include "message/room/room_remove_text_file_response.h"

#include "message/room/room_remove_text_file_request.h"
#include "message/wire_codec.h"

namespace tav {

room_remove_text_file_response::room_remove_text_file_response() : message_codec(message_type) {}

// The base constructors copy the identifiers, `file_id` included, so the body has nothing to add.
room_remove_text_file_response::room_remove_text_file_response(const std::shared_ptr<room_remove_text_file_request>& request)
    : message_codec(request)
{
}

static_assert(wire_element_count<room_remove_text_file_response> == 1, "the list holds the stated number of elements");

template class message_codec<room_remove_text_file_response, room_text_file_response>;

} // namespace tav
