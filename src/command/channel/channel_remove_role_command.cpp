#include "command/channel/channel_remove_role_command.h"

#include "command/command_frame.ipp"
#include "db/table/channel_access_table.h"
#include "db/table/channel_table.h"
#include "message/channel/channel_fieldless_messages.h"
#include "server/arrival_watch.h"

namespace tav {

void channel_remove_role_command::apply(context& call, sql_connection& connection) const
{
    const auto& request = *call.request;
    // Only the role's holders can lose sight by the revoke, and only of a secret channel. Who
    // they are is fixed here, beside the delete: a change queued right behind it (the role's
    // removal, the role taken from a holder) takes the rows that say so. Of a wide role only
    // those who can be told or whose voice can end are read: the connected and the talkers,
    // and whoever arrives before the commit.
    call.state.secret = channel_is_secret(&connection, request.channel_id).value_or(false);
    const auto role_id = request.role_id;
    if (call.state.secret) {
        auto fixed = fixed_candidates(
            connection,
            [&](std::size_t limit) { return channel_get_role_holders_within(&connection, role_id, limit); },
            [role_id](sql_connection& asking, const std::set<std::uint64_t>& asked) {
                return channel_get_role_holders_among(&asking, role_id, asked);
            },
            channel_talkers(request.channel_id));
        call.state.saw = std::move(fixed.ids);
        call.state.arrivals = std::move(fixed.arrivals);
    }
    stamp_membership_change(call, connection, request.channel_id,
                            channel_role_remove(&connection, request.channel_id, role_id), call.state);
}

notice channel_remove_role_command::notify(context& call) const
{
    const auto channel_id = call.request->channel_id;
    const auto modified = call.state.modified;
    auto saw = std::move(call.state.saw);
    if (call.state.arrivals) {
        // Found among the connected: the holders who arrived after the walk are asked too, and
        // every participant of the channel's voice, where a join under way at the walk has
        // landed by now or been refused. Committed: whoever arrives from now on reads the revoke.
        const auto found = call.state.arrivals->close();
        saw.insert(found.begin(), found.end());
        const auto talking = channel_talkers(channel_id);
        saw.insert(talking.begin(), talking.end());
    }
    // A holder may still see the channel otherwise (a membership, another role, ownership). One
    // not connected reads the channels it sees when it joins again.
    return sight_lost_notice(channel_id, modified, std::move(saw));
}

template class command_frame<channel_remove_role_command, channel_remove_role_request, channel_remove_role_response,
                             channel_membership_state>;

} // namespace tav
