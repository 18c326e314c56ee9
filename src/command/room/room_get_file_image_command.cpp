/*
 * Finds the file's row, then reads the picture named by its image_hash into the response.
 */
#include "command/room/room_get_file_image_command.h"

#include "command/command_frame.ipp"
#include "command/room/room_command.h"
#include "command/room/room_file_checks.h"
#include "db/table/room_file_table.h"
#include "message/file_data.h"
#include "message/room/room_fieldless_messages.h"
#include "message/room/room_get_file_image_response.h"

namespace tav {

verdict room_get_file_image_command::check(context& call) const
{
    return room_access(call);
}

void room_get_file_image_command::read(context& call) const
{
    const auto& request = *call.request;
    // File and room are asked for together, so access to one room does not open a file of another.
    const auto file = room_file_get(&call.connection(), request.file_id, request.room_id, call.requester_id());
    // With no row the response stays as it was made, and nothing is refused.
    if (file)
        call.response->status = call.read_picture(file->image_hash, call.response->image);
}

template class command_frame<room_get_file_image_command, room_get_file_image_request, room_get_file_image_response>;

} // namespace tav
