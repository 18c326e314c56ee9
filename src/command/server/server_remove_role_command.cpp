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
    // Read before the delete, whose cascade takes the links and holdings that say it. An
    // owner's sight of its secret channels is at stake only when the role held the bit.
    role_add_link_viewers(&connection, role_id, call.state.saw);
    if (role_has_permission(&connection, role_id, permissions::secret_channel))
        role_add_owner_viewers(&connection, role_id, call.state.saw);
    call.state.modified = static_cast<std::uint64_t>(system_milliseconds());
    call.set_changed(role_remove(&connection, role_id) > 0);
}

notice server_remove_role_command::notify(context& call) const
{
    return role_change_notice(std::make_shared<server_remove_role_notify>(call.request), call.state);
}

template class command_frame<server_remove_role_command, server_remove_role_request, server_remove_role_response,
                             role_sight_state>;

} // namespace tav
