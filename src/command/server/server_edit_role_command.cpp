#include "command/server/server_edit_role_command.h"

#include "command/command_frame.ipp"
#include "command/server/role_checks.h"
#include "core/clock.h"
#include "db/table/role_table.h"
#include "message/server/server_edit_role_request.h"
#include "message/server/server_fieldless_messages.h"

namespace tav {

verdict server_edit_role_command::check(context& call) const
{
    const auto& request = *call.request;
    const data_status past =
        check_role_writes({.name = request.has_name() ? &request.name : nullptr,
                           .message_size = request.has_message_size() ? &request.message_size : nullptr,
                           .attachments = request.has_attachments() ? &request.attachments : nullptr});
    return past == data_status::none ? verdict::proceed() : verdict::refuse(past);
}

void server_edit_role_command::apply(context& call, sql_connection& connection) const
{
    const auto& request = *call.request;
    // Only clearing a bit the stored role holds costs sight or voice: the stored bits are
    // compared first, so that no other edit reads who sees what.
    const auto clears = [&](std::uint64_t bit) {
        return request.has_permissions() && (request.permissions & bit) == 0 &&
               role_has_permission(&connection, request.role_id, bit);
    };
    // Fixed here, beside the write: a channel removed right behind the change is then still
    // told to its owner, who no longer sees it. Role 1's holders are every user, so its owners
    // are every secret channel's: of many, only the connected and the talkers are read.
    if (clears(permissions::secret_channel))
        fix_owner_viewers(connection, request.role_id, call.state);
    call.state.voice = clears(permissions::room_voice);
    call.state.modified = static_cast<std::uint64_t>(system_milliseconds());
    // A limit is written as sent: 0 here stores 0, unlike a creation.
    call.set_changed(role_update(&connection, request, call.state.modified) > 0);
}

notice server_edit_role_command::notify(context& call) const
{
    return role_change_notice(std::make_shared<server_edit_role_notify>(call.request), call.state);
}

template class command_frame<server_edit_role_command, server_edit_role_request, server_edit_role_response,
                             role_sight_state>;

} // namespace tav
