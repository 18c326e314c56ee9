/*
 * Saves the caller's own read position and mute flag for a room, once check has found the room
 * visible and present.
 */
#include "command/room/room_edit_state_command.h"

#include "command/command_frame.ipp"
#include "db/table/user_state_table.h"
#include "message/room/room_edit_state_request.h"
#include "message/room/room_fieldless_messages.h"

namespace tav {

verdict room_edit_state_command::check(context& call) const
{
    // The order matters: an administrator passes the access test even for a missing room, so the
    // second test answers 8 before a row is written.
    return first_refusal([&] { return room_access(call); },
                         [&] { return require_room(call, call.request->room_id); });
}

void room_edit_state_command::apply(context& call, sql_connection& connection) const
{
    const auto& request = *call.request;
    // A field outside the mask goes as nullopt, which keeps "not named" apart from a named mute
    // flag of false.
    user_room_state_upsert(&connection, call.requester_id(), request.room_id,
                           request.has_last_read_id() ? std::optional(request.last_read_id) : std::nullopt,
                           request.has_muted() ? std::optional(request.has_flag(room_edit_state_request::flag_muted))
                                               : std::nullopt);
}

template class command_frame<room_edit_state_command, room_edit_state_request, room_edit_state_response>;

} // namespace tav
