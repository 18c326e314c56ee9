/*
 * Adds the text's id to the room response; the base constructor handles channel and room.
 */
#include "message/room/room_text_response.h"

#include "message/room/room_text_request.h"
#include "message/wire_codec.h"

namespace tav {

room_text_response::room_text_response(data_type type) : message_codec(type) {}

room_text_response::room_text_response(const std::shared_ptr<room_text_request>& request) : message_codec(request)
{
    // A null request leaves `text_id` at 0, which is not valid.
    if (request)
        text_id = request->text_id;
}

template class message_codec<room_text_response, room_response>;

} // namespace tav
