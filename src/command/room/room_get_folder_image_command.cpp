/*
 * Finds the folder's row, then lets read_picture fill the image from its image_hash; the status of
 * that reading becomes the status of the answer.
 */
#include "command/room/room_get_folder_image_command.h"

#include "command/command_frame.ipp"
#include "command/room/room_command.h"
#include "command/room/room_file_checks.h"
#include "db/table/room_file_table.h"
#include "message/folder_data.h"
#include "message/room/room_fieldless_messages.h"
#include "message/room/room_get_folder_image_response.h"

namespace tav {

verdict room_get_folder_image_command::check(context& call) const
{
    return room_access(call);
}

void room_get_folder_image_command::read(context& call) const
{
    const auto& request = *call.request;
    // The room id is part of the lookup because the check covers only the request's room, not the
    // folder.
    const auto folder = room_folder_get(&call.connection(), request.folder_id, request.room_id, call.requester_id());
    // A folder that is not found leaves the response untouched instead of refusing the call.
    if (folder)
        call.response->status = call.read_picture(folder->image_hash, call.response->image);
}

template class command_frame<room_get_folder_image_command, room_get_folder_image_request, room_get_folder_image_response>;

} // namespace tav
