/*
 * Resolves an attachment to the hash of its preview, then reads that picture into the response.
 */
#include "command/room/room_get_text_file_image_command.h"

#include "command/command_frame.ipp"
#include "command/room/room_command.h"
#include "db/table/room_text_file_table.h"
#include "message/room/room_fieldless_messages.h"
#include "message/room/room_get_text_file_image_response.h"

namespace tav {

verdict room_get_text_file_image_command::check(context& call) const
{
    return room_access(call);
}

void room_get_text_file_image_command::read(context& call) const
{
    const auto& request = *call.request;
    // The final true selects the preview's hash instead of the file's own.
    const std::string hash =
        room_text_file_hash(&call.connection(), request.file_id, request.text_id, request.room_id, true);
    // The hash is passed on without a test for empty, so an attachment with no preview also takes
    // its status from read_picture.
    call.response->status = call.read_picture(hash, call.response->image);
}

template class command_frame<room_get_text_file_image_command, room_get_text_file_image_request,
                             room_get_text_file_image_response>;

} // namespace tav
