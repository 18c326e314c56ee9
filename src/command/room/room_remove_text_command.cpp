/*
 * Removes one room text in steps that hand on through the call's state: check settles the right,
 * apply gathers the file hashes and deletes the rows, notify builds the room's news and after
 * drops the stored files. The hashes must be read before the delete, since the rows holding them
 * go with it.
 */
#include "command/room/room_remove_text_command.h"

#include "command/command_frame.ipp"
#include "command/room/room_command.h"
#include "core/permissions.h"
#include "db/table/room_text_file_table.h"
#include "db/table/room_text_table.h"
#include "message/room/room_fieldless_messages.h"
#include "server/stored_file.h"

namespace tav {

verdict room_remove_text_command::check(context& call) const
{
    const auto& request = *call.request;
    if (const auto guard = room_access(call); guard.refused())
        return guard;
    // The ownership query runs only for a caller without the remove-any bit but with the room_text
    // bit; one with neither is refused without that read.
    return verdict::require(
        call.allowed(permissions::room_text_remove_any) ||
        (call.allowed(permissions::room_text) &&
         room_text_is_owner(&call.connection(), request.text_id, request.room_id, call.requester_id())));
}

void room_remove_text_command::apply(context& call, sql_connection& connection) const
{
    const auto& request = *call.request;
    // Read with the delete, in its transaction: the files are those of the rows removed.
    call.state.files = room_text_file_get_hashes(&connection, request.text_id, request.room_id);
    call.set_changed(room_text_remove(&connection, request.text_id, request.room_id) != 0);
}

notice room_remove_text_command::notify(context& call) const
{
    return room_notice(std::make_shared<room_remove_text_notify>(call.request), call.request->room_id);
}

void room_remove_text_command::after(context& call) const
{
    // When no row was removed, the hashes go unused and no stored file is touched.
    if (call.changed())
        remove_stored_files(std::move(call.state.files));
}

template class command_frame<room_remove_text_command, room_remove_text_request, room_remove_text_response,
                             room_remove_text_state>;

} // namespace tav
