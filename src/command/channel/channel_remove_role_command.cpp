#include "command/channel/channel_remove_role_command.h"

#include "command/command_frame.ipp"
#include "db/table/channel_access_table.h"
#include "db/table/channel_table.h"
#include "message/channel/channel_fieldless_messages.h"

namespace tav {

void channel_remove_role_command::apply(context& call, sql_connection& connection) const
{
    const auto& request = *call.request;
    // Who saw the channel is read beside the revoke, so no other change comes between.
    call.state.seen_before = channel_get_user_ids(&connection, request.channel_id);
    stamp_membership_change(call, connection, request.channel_id,
                            channel_role_remove(&connection, request.channel_id, request.role_id), call.state);
}

notice channel_remove_role_command::notify(context& call) const
{
    const auto channel_id = call.request->channel_id;
    return sight_lost_notice(channel_id, call.state.modified, [channel_id, before = std::move(call.state.seen_before)] {
        return lost_sight(before, channel_get_user_ids(channel_id));
    });
}

template class command_frame<channel_remove_role_command, channel_remove_role_request, channel_remove_role_response,
                             channel_membership_state>;

} // namespace tav
