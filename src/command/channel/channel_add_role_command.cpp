/*
 * Checks the right, the channel and the role, then writes the grant and tells those who see the
 * channel. The stamp that apply leaves in call.state is the one notify sends, so notify depends on
 * apply having run.
 */
#include "command/channel/channel_add_role_command.h"

#include "command/command_frame.ipp"
#include "db/table/channel_access_table.h"
#include "db/table/channel_table.h"
#include "db/table/role_table.h"
#include "message/channel/channel_fieldless_messages.h"

namespace tav {

verdict channel_add_role_command::check(context& call) const
{
    const auto& request = *call.request;
    // An administrator passes the right without a query, so the existence test inside
    // existing_channel_guard is what stops a grant on a missing channel.
    return first_refusal([&] { return existing_channel_guard(call, channel_right::members, request.channel_id); },
                         [&] { return verdict::exists(role_exists(&call.connection(), request.role_id)); });
}

void channel_add_role_command::apply(context& call, sql_connection& connection) const
{
    const auto& request = *call.request;
    // The upsert's row count decides: above 0 the channel is stamped, at 0 call.state.modified
    // stays untouched.
    stamp_membership_change(call, connection, request.channel_id,
                            static_cast<int>(channel_role_upsert(&connection, request.channel_id, request.role_id)),
                            call.state);
}

notice channel_add_role_command::notify(context& call) const
{
    const auto channel_id = call.request->channel_id;
    return channel_notice(channel_notify_at<channel_add_notify>(channel_id, call.state.modified), channel_id);
}

template class command_frame<channel_add_role_command, channel_add_role_request, channel_add_role_response,
                             channel_membership_state>;

} // namespace tav
