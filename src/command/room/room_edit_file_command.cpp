#include "command/room/room_edit_file_command.h"

#include "command/command_frame.ipp"
#include "command/room/room_command.h"
#include "command/room/room_file_checks.h"
#include "core/clock.h"
#include "db/table/room_file_table.h"
#include "message/file_data.h"
#include "message/room/room_edit_file_request.h"
#include "message/room/room_fieldless_messages.h"

namespace tav {

verdict room_edit_file_command::check(context& call) const
{
    const auto& request = *call.request;
    if (!room_visible(call, request.room_id, request.channel_id))
        return verdict::refuse(data_status::invalid_access);
    const auto file = room_file_get(&call.connection(), request.file_id, request.room_id, call.requester_id());
    if (!file)
        return verdict::answer();
    if (!may_change_owned(call, file->owner_id))
        return verdict::refuse(data_status::invalid_access);
    if (const auto placed =
            placement(call, request.has_name(), request.name, request.has_folder_id(), request.folder_id, request.room_id);
        placed != data_status::none)
        return verdict::refuse(placed);
    call.state.social = file->social_id != 0;
    return verdict::proceed();
}

void room_edit_file_command::apply(context& call, sql_connection& connection) const
{
    const auto& request = *call.request;
    // Asked where the row is written, so that no other change comes in between: the target
    // folder may have gone since the checks, and a file of the moved one's owner may stand
    // there under its timestamp (one timestamp may name files in two folders).
    if (request.has_folder_id()) {
        if (const verdict placed = place_remains(connection, request.room_id, request.folder_id); placed.refused())
            return refuse_change(call, placed);
        if (room_file_move_key_taken(&connection, request.file_id, request.room_id, request.folder_id))
            return refuse_change(call, verdict::conflict());
    }
    call.set_changed(room_file_update(&connection, request, call.state.social,
                                      static_cast<std::uint64_t>(system_milliseconds())) != 0);
}

notice room_edit_file_command::notify(context& call) const
{
    return room_notice(std::make_shared<room_edit_file_notify>(call.request), call.request->room_id);
}

template class command_frame<room_edit_file_command, room_edit_file_request, room_edit_file_response,
                             room_edit_file_state>;

} // namespace tav
