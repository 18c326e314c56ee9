/*
 * Adds the user concerned to the room notification, taken from the request.
 */
#include "message/room/room_user_notify.h"

#include "message/room/room_user_request.h"
#include "message/wire_codec.h"

namespace tav {

room_user_notify::room_user_notify(data_type type) : message_codec(type) {}

room_user_notify::room_user_notify(const std::shared_ptr<room_user_request>& request) : message_codec(request)
{
    // Sets this level's `user_id`, not the acting user in `data_notify`; a null request leaves it
    // 0.
    if (request)
        user_id = request->user_id;
}

template class message_codec<room_user_notify, room_notify>;

} // namespace tav
