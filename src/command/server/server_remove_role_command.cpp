#include "command/server/server_remove_role_command.h"

#include "command/command_frame.ipp"
#include "core/clock.h"
#include "db/table/role_table.h"
#include "message/server/server_fieldless_messages.h"
#include "message/server/server_remove_role_request.h"

namespace tav {

void server_remove_role_command::apply(context& call, sql_connection& connection) const
{
    const auto role_id = call.request->role_id;
    auto& state = call.state;
    // Read before the delete, whose cascade takes the links and holdings that say it: the
    // linked channels, and of the holders only those who can be told or whose voice can end
    // (fix_role_holders: one not connected reads the channels it sees when it joins again),
    // so that a wide role's thousands of holders are never read. An owner's sight of its secret
    // channels is at stake only when the role held the bit.
    state.linked = role_get_secret_channel_ids(&connection, role_id);
    if (!state.linked.empty())
        fix_role_holders(connection, role_id, state);
    if (role_has_permission(&connection, role_id, permissions::secret_channel))
        fix_owner_viewers(connection, role_id, state);
    state.voice = role_has_permission(&connection, role_id, permissions::room_voice);
    state.modified = static_cast<std::uint64_t>(system_milliseconds());
    call.set_changed(role_remove(&connection, role_id) > 0);
}

notice server_remove_role_command::notify(context& call) const
{
    return role_change_notice(std::make_shared<server_remove_role_notify>(call.request), call.state);
}

template class command_frame<server_remove_role_command, server_remove_role_request, server_remove_role_response,
                             role_sight_state>;

} // namespace tav
