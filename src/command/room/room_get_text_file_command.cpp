/*
 * Reads one attachment's record into the response once room access is granted.
 */
#include "command/room/room_get_text_file_command.h"

#include "command/command_frame.ipp"
#include "command/room/room_command.h"
#include "db/table/room_text_file_table.h"
#include "message/file_data.h"
#include "message/room/room_fieldless_messages.h"
#include "message/room/room_get_text_file_response.h"

namespace tav {

verdict room_get_text_file_command::check(context& call) const
{
    return room_access(call);
}

void room_get_text_file_command::read(context& call) const
{
    const auto& request = *call.request;
    // File, text and room ids must all belong together: a file id paired with the wrong text finds
    // nothing, even inside the same room.
    call.response->file =
        room_text_file_get(&call.connection(), request.file_id, request.text_id, request.room_id, call.requester_id());
}

template class command_frame<room_get_text_file_command, room_get_text_file_request, room_get_text_file_response>;

} // namespace tav
