/*
 * Adds the attachment's id to the text response, taken from the request.
 */
#include "message/room/room_text_file_response.h"

#include "message/room/room_text_file_request.h"
#include "message/wire_codec.h"

namespace tav {

room_text_file_response::room_text_file_response(data_type type) : message_codec(type) {}

room_text_file_response::room_text_file_response(const std::shared_ptr<room_text_file_request>& request) : message_codec(request)
{
    // A null request leaves `file_id` at 0, which `non_zero` in the wire list does not accept.
    if (request)
        file_id = request->file_id;
}

template class message_codec<room_text_file_response, room_text_response>;

} // namespace tav
