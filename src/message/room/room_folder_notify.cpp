/*
 * Builds a notice about a room folder, under a given type or from a request.
 */
#include "message/room/room_folder_notify.h"

#include "message/room/room_folder_request.h"
#include "message/wire_codec.h"

namespace tav {

room_folder_notify::room_folder_notify(data_type type) : message_codec(type) {}

room_folder_notify::room_folder_notify(const std::shared_ptr<room_folder_request>& request) : message_codec(request)
{
    // Without a request folder_id stays 0, which the non_zero rule refuses.
    if (request)
        folder_id = request->folder_id;
}

template class message_codec<room_folder_notify, room_notify>;

} // namespace tav
