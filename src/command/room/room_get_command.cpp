/*
 * Lets the caller through on room access, then fills the response with the room's record.
 */
#include "command/room/room_get_command.h"

#include "command/command_frame.ipp"
#include "db/table/room_table.h"
#include "message/room/room_fieldless_messages.h"
#include "message/room/room_get_response.h"

namespace tav {

verdict room_get_command::check(context& call) const
{
    return room_access(call);
}

void room_get_command::read(context& call) const
{
    // The requester id goes along because the read marker, unread counts and muting are the
    // caller's own.
    call.response->room = room_get(&call.connection(), call.request->room_id, call.requester_id());
}

template class command_frame<room_get_command, room_get_request, room_get_response>;

} // namespace tav
