#include "command/channel/channel_remove_role_command.h"

#include "command/command_frame.ipp"
#include "db/table/channel_access_table.h"
#include "db/table/channel_table.h"
#include "message/channel/channel_fieldless_messages.h"

namespace tav {

void channel_remove_role_command::apply(context& call, sql_connection& connection) const
{
    const auto& request = *call.request;
    // Only the role's holders can lose sight by the revoke, and only of a secret channel. Who
    // they are is fixed here, beside the delete: a change queued right behind it (the role's
    // removal, the role taken from a holder) takes the rows that say so. Of a wide role only
    // those who can be told or whose voice can end are read: the connected and the talkers.
    call.state.secret = channel_is_secret(&connection, request.channel_id).value_or(false);
    const auto role_id = request.role_id;
    if (call.state.secret)
        call.state.saw = fixed_candidates(
            [&](std::size_t limit) { return channel_get_role_holders_within(&connection, role_id, limit); },
            [&](const std::set<std::uint64_t>& asked) {
                return channel_get_role_holders_among(&connection, role_id, asked);
            },
            channel_talkers(request.channel_id));
    stamp_membership_change(call, connection, request.channel_id,
                            channel_role_remove(&connection, request.channel_id, role_id), call.state);
}

notice channel_remove_role_command::notify(context& call) const
{
    // A holder may still see the channel otherwise (a membership, another role, ownership). One
    // not connected reads the channels it sees when it joins again.
    return sight_lost_notice(call.request->channel_id, call.state.modified, std::move(call.state.saw));
}

template class command_frame<channel_remove_role_command, channel_remove_role_request, channel_remove_role_response,
                             channel_membership_state>;

} // namespace tav
