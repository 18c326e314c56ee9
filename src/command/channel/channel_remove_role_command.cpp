#include "command/channel/channel_remove_role_command.h"

#include "command/command_frame.ipp"
#include "command/room/room_voice_roster.h"
#include "db/sql_connection_proxy.h"
#include "db/table/channel_access_table.h"
#include "db/table/channel_table.h"
#include "message/channel/channel_fieldless_messages.h"
#include "server/connected_audience.h"

namespace tav {

void channel_remove_role_command::apply(context& call, sql_connection& connection) const
{
    const auto& request = *call.request;
    // Only the role's holders can lose sight by the revoke, and only of a secret channel. Who
    // they are is not read here, on the strand (a wide role has thousands): the connected and
    // the talkers among them are asked after the commit.
    call.state.secret = channel_is_secret(&connection, request.channel_id).value_or(false);
    stamp_membership_change(call, connection, request.channel_id,
                            channel_role_remove(&connection, request.channel_id, request.role_id), call.state);
}

notice channel_remove_role_command::notify(context& call) const
{
    const auto channel_id = call.request->channel_id;
    const auto role_id = call.request->role_id;
    // A holder may still see the channel otherwise (a membership, another role, ownership). One
    // not connected reads the channels it sees when it joins again.
    return sight_lost_notice(channel_id, call.state.modified,
                             [channel_id, role_id, secret = call.state.secret]() -> std::set<std::uint64_t> {
                                 if (!secret)
                                     return {};
                                 auto asked = connected_audience::connected_users();
                                 if (const auto voices = voice_participants_by_channel(); voices.contains(channel_id))
                                     asked.insert(voices.at(channel_id).begin(), voices.at(channel_id).end());
                                 sql_connection_proxy lease;
                                 const auto saw =
                                     channel_get_role_holders_among(lease.get(), role_id, without_administrators(asked));
                                 return no_longer_seeing(channel_id, saw);
                             });
}

template class command_frame<channel_remove_role_command, channel_remove_role_request, channel_remove_role_response,
                             channel_membership_state>;

} // namespace tav
