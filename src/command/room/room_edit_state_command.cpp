#include "command/room/room_edit_state_command.h"

#include "command/command_frame.ipp"
#include "db/sql_write.h"
#include "message/room/room_edit_state_request.h"
#include "message/room/room_fieldless_messages.h"

namespace tav {

verdict room_edit_state_command::check(context& call) const
{
    return room_access(call);
}

void room_edit_state_command::apply(context& call, sql_connection& connection) const
{
    const auto& request = *call.request;
    sql_column_values values{{call.requester_id(), "owner_id"}, {request.room_id, "room_id"}};
    if (request.has_last_read_id())
        values.push_back({request.last_read_id == 0 ? sql_variant(nullptr) : sql_variant(request.last_read_id),
                          "last_read_id"});
    if (request.has_muted())
        values.push_back({request.has_flag(room_edit_state_request::flag_muted), "muted"});
    sql_upsert(&connection, "user_room_state", values);
}

template class command_frame<room_edit_state_command, room_edit_state_request, room_edit_state_response>;

} // namespace tav
