/*
 * Answers with one channel record, assembled from separate reads for the caller once the right to
 * see it is settled.
 */
#include "command/channel/channel_get_command.h"

#include "command/channel/channel_guard.h"
#include "command/command_frame.ipp"
#include "db/table/channel_table.h"
#include "message/channel/channel_fieldless_messages.h"
#include "message/channel/channel_get_response.h"
#include "message/channel_data.h"

namespace tav {

verdict channel_get_command::check(context& call) const
{
    // Existence is not asked here: an administrator passes with an unknown id, and read then
    // leaves the response without a record.
    return channel_guard(call, channel_right::see, call.request->channel_id);
}

void channel_get_command::read(context& call) const
{
    auto* connection = &call.connection();
    const auto channel_id = call.request->channel_id;
    const auto user_id = call.requester_id();
    auto channel = channel_get(connection, channel_id, user_id);
    if (!channel)
        return;
    channel->rooms = channel_get_rooms(connection, channel_id, user_id);
    // The secret bit comes from the record just read, so a public channel costs no role or user
    // query.
    if ((channel->bits.load() & channel_data::bit_secret) != 0) {
        channel->roles = channel_get_roles(connection, channel_id, user_id);
        channel->users = channel_get_users(connection, channel_id, user_id);
    }
    // Moved in last, so a read that throws earlier leaves no half-filled record in the response.
    call.response->channel = std::move(channel);
}

template class command_frame<channel_get_command, channel_get_request, channel_get_response>;

} // namespace tav
