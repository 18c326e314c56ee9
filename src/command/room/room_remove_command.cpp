#include "command/room/room_remove_command.h"

#include "command/channel/channel_guard.h"
#include "command/command_frame.ipp"
#include "command/room/room_voice.h"
#include "db/table/room_table.h"
#include "db/table/room_file_table.h"
#include "message/room/room_fieldless_messages.h"
#include "server/stored_file.h"

namespace tav {

verdict room_remove_command::check(context& call) const
{
    return room_manage(call);
}

void room_remove_command::apply(context& call, sql_connection& connection) const
{
    const auto room_id = call.request->room_id;
    // No audience is read on the strand: the room's channel outlives it, so who sees the
    // channel is asked after the commit, of the connected alone. A loss of sight landing after
    // the checks is then already in the rows, and the one who lost it hears nothing of the room.
    call.state.channel_id = room_get_channel_id(&connection, room_id);
    // Read on the strand beside the delete, which takes the rows naming them by cascade: the
    // picture, and the files of its folders, files and texts.
    call.state.digests = room_digests(&connection, room_id);
    call.set_changed(room_remove(&connection, room_id) != 0);
}

notice room_remove_command::notify(context& call) const
{
    // Ended before its removal is handed to the fan-out: news of its voice still waiting is then
    // dropped, never sent after the notice that tells the room is gone.
    end_room_voice(call.request->room_id);
    notice told = notice::computed_sight(std::make_shared<room_remove_notify>(call.request),
                                         channel_sight(call.state.channel_id));
    // Its voice ended above: a read that fails is tried again, and unread after its tries
    // nothing is left to end.
    told.unread = [] { return std::vector<notice>{}; };
    return told;
}

void room_remove_command::after(context& call) const
{
    if (!call.changed())
        return;
    remove_stored_files(std::move(call.state.digests));
}

template class command_frame<room_remove_command, room_remove_request, room_remove_response, room_remove_audience>;

} // namespace tav
