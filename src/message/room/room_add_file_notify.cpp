/*
 * Builds the notification from its type alone or from the upload request, adding the receiving
 * folder to what the base takes.
 */
#include "message/room/room_add_file_notify.h"

#include "message/room/room_add_file_request.h"
#include "message/wire_codec.h"

namespace tav {

room_add_file_notify::room_add_file_notify() : message_codec(message_type) {}

room_add_file_notify::room_add_file_notify(const std::shared_ptr<room_add_file_request>& request)
    : message_codec(request)
{
    // The list puts no rule on folder_id, because 0 is a real value, the top level.
    if (request)
        folder_id = request->folder_id;
}

static_assert(wire_element_count<room_add_file_notify> == 2, "the list holds the stated number of elements");

template class message_codec<room_add_file_notify, room_file_notify>;

} // namespace tav
