/*
 * Reads a single text for a caller who has passed the room access check.
 */
#include "command/room/room_get_text_command.h"

#include "command/command_frame.ipp"
#include "command/room/room_command.h"
#include "db/table/room_text_table.h"
#include "message/room/room_fieldless_messages.h"
#include "message/room/room_get_text_response.h"
#include "message/text_data.h"

namespace tav {

verdict room_get_text_command::check(context& call) const
{
    return room_access(call);
}

void room_get_text_command::read(context& call) const
{
    const auto& request = *call.request;
    // The text is looked up by its id and the room's, since the check proved access to that room
    // only.
    call.response->text = room_text_get(&call.connection(), request.text_id, request.room_id, call.requester_id());
}

template class command_frame<room_get_text_command, room_get_text_request, room_get_text_response>;

} // namespace tav
