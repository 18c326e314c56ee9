/*
 * Builds a notice about a room file, under a given type or from a request.
 */
#include "message/room/room_file_notify.h"

#include "message/room/room_file_request.h"
#include "message/wire_codec.h"

namespace tav {

room_file_notify::room_file_notify(data_type type) : message_codec(type) {}

room_file_notify::room_file_notify(const std::shared_ptr<room_file_request>& request) : message_codec(request)
{
    // The base constructor is handed a null request too; file_id then keeps its initial value.
    if (request)
        file_id = request->file_id;
}

template class message_codec<room_file_notify, room_notify>;

} // namespace tav
