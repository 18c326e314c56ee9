/*
 * Adds the text's id to the room notification, taken from the request.
 */
#include "message/room/room_text_notify.h"

#include "message/room/room_text_request.h"
#include "message/wire_codec.h"

namespace tav {

room_text_notify::room_text_notify(data_type type) : message_codec(type) {}

room_text_notify::room_text_notify(const std::shared_ptr<room_text_request>& request) : message_codec(request)
{
    // Without a request `text_id` stays 0 and must be set before the notify is valid.
    if (request)
        text_id = request->text_id;
}

template class message_codec<room_text_notify, room_notify>;

} // namespace tav
