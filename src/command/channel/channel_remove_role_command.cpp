#include "command/channel/channel_remove_role_command.h"

#include "command/command_frame.ipp"
#include "db/table/channel_access_table.h"
#include "db/table/channel_table.h"
#include "message/channel/channel_fieldless_messages.h"

namespace tav {

void channel_remove_role_command::apply(context& call, sql_connection& connection) const
{
    const auto& request = *call.request;
    // Only the role's holders can lose sight by the revoke, and only of a secret channel: read
    // beside it, through the link's rows, so no other change comes between.
    call.state.seen_before = channel_get_role_user_ids(&connection, request.channel_id, request.role_id);
    stamp_membership_change(call, connection, request.channel_id,
                            channel_role_remove(&connection, request.channel_id, request.role_id), call.state);
}

notice channel_remove_role_command::notify(context& call) const
{
    const auto channel_id = call.request->channel_id;
    // A holder may still see the channel otherwise (a membership, another role, ownership).
    return sight_lost_notice(channel_id, call.state.modified, [channel_id, saw = std::move(call.state.seen_before)] {
        return no_longer_seeing(channel_id, saw);
    });
}

template class command_frame<channel_remove_role_command, channel_remove_role_request, channel_remove_role_response,
                             channel_membership_state>;

} // namespace tav
