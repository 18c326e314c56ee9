/*
 * Builds an answer about a room folder, under a given type or from a request.
 */
#include "message/room/room_folder_response.h"

#include "message/room/room_folder_request.h"
#include "message/wire_codec.h"

namespace tav {

room_folder_response::room_folder_response(data_type type) : message_codec(type) {}

room_folder_response::room_folder_response(const std::shared_ptr<room_folder_request>& request) : message_codec(request)
{
    // A null request leaves folder_id at 0, so the answer is not valid until it is set.
    if (request)
        folder_id = request->folder_id;
}

template class message_codec<room_folder_response, room_response>;

} // namespace tav
