/*
 * Gives room notifications their area, and their channel and room from a request.
 */
#include "message/room/room_notify.h"

#include "message/room/room_request.h"
#include "message/wire_codec.h"

namespace tav {

room_notify::room_notify(data_type type) : message_codec(type, message_area) {}

room_notify::room_notify(const std::shared_ptr<room_request>& request) : message_codec(request)
{
    // With a null request both ids stay 0, and room 0 is not valid.
    if (request) {
        channel_id = request->channel_id;
        room_id = request->room_id;
    }
}

template class message_codec<room_notify, data_notify>;

} // namespace tav
