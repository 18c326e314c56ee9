/*
 * Deletes the membership row and stamps the channel in one transaction, then, in the fan-out task,
 * has the one removed user tested for lost sight.
 */
#include "command/channel/channel_remove_user_command.h"

#include "command/command_frame.ipp"
#include "db/table/channel_table.h"
#include "message/channel/channel_fieldless_messages.h"

namespace tav {

void channel_remove_user_command::apply(context& call, sql_connection& connection) const
{
    const auto& request = *call.request;
    // The delete is an argument, so it finishes before the stamp is considered; its row count, 0
    // for someone who was no member, decides whether anything changed.
    stamp_membership_change(call, connection, request.channel_id,
                            channel_user_remove(&connection, request.channel_id, request.user_id), call.state);
}

notice channel_remove_user_command::notify(context& call) const
{
    // A role or the ownership may still admit the user: then nothing was lost.
    return sight_lost_notice(call.request->channel_id, call.state.modified, {call.request->user_id});
}

template class command_frame<channel_remove_user_command, channel_remove_user_request, channel_remove_user_response,
                             channel_membership_state>;

} // namespace tav
