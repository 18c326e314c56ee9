/*
 * Builds the folder-added notice, blank or from a request, taking the parent folder on top of what
 * the base constructor receives.
 */
#include "message/room/room_add_folder_notify.h"

#include "message/room/room_add_folder_request.h"
#include "message/wire_codec.h"

namespace tav {

room_add_folder_notify::room_add_folder_notify() : message_codec(message_type) {}

room_add_folder_notify::room_add_folder_notify(const std::shared_ptr<room_add_folder_request>& request)
    : message_codec(request)
{
    // With a null request `parent_id` keeps its default 0.
    if (request)
        parent_id = request->parent_id;
}

static_assert(wire_element_count<room_add_folder_notify> == 2, "the list holds the stated number of elements");

template class message_codec<room_add_folder_notify, room_folder_notify>;

} // namespace tav
