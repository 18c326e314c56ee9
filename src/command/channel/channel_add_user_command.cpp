#include "command/channel/channel_add_user_command.h"

#include "command/channel_bounds.h"
#include "command/command_frame.ipp"
#include "db/table/channel_table.h"
#include "message/channel/channel_fieldless_messages.h"

namespace tav {

void channel_add_user_command::apply(context& call, sql_connection& connection) const
{
    const auto& request = *call.request;
    // A secret channel's read lists its direct members with their keys: one member past the
    // bound would leave it unreadable. A member already listed is refreshed as before.
    if (channel_is_secret(&connection, request.channel_id).value_or(false) &&
        channel_user_count(&connection, request.channel_id, request.user_id) >= channel_member_limit) {
        refuse_past_bound(call, *call.response, name);
        return;
    }
    stamp_membership_change(call, connection, request.channel_id,
                            static_cast<int>(channel_user_upsert(&connection, request.channel_id, request.user_id)),
                            call.state);
}

notice channel_add_user_command::notify(context& call) const
{
    return notice::one_user(channel_notify_at<channel_add_notify>(call.request->channel_id, call.state.modified),
                            call.request->user_id);
}

template class command_frame<channel_add_user_command, channel_add_user_request, channel_add_user_response,
                             channel_membership_state>;

} // namespace tav
