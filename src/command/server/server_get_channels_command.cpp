/*
 * Builds the channel tree from two separate reads, the channels first and then the rooms grouped
 * by channel id, and joins them in memory. The channel list decides what is sent, since a group of
 * rooms gets out only through a channel in it.
 */
#include "command/server/server_get_channels_command.h"

#include "command/command_frame.ipp"
#include "db/table/channel_table.h"
#include "db/table/room_table.h"
#include "db/table/user_permission_table.h"
#include "message/channel_data.h"
#include "message/room_data.h"
#include "message/server/server_fieldless_messages.h"
#include "message/server/server_get_channels_response.h"

namespace tav {

void server_get_channels_command::read(context& call) const
{
    auto& connection = call.connection();
    const auto user_id = call.requester_id();
    auto channels = call.is_admin() ? channel_get_all(&connection, user_id) : user_get_channels(&connection, user_id);
    if (!channels.empty()) {
        // One statement for every room; those of channels not in the list are dropped here.
        auto rooms = room_get_rooms_by_channel(&connection, user_id);
        for (const auto& channel : channels) {
            const auto found = rooms.find(channel->id);
            // The map is local and dropped afterwards, so its rooms are moved, not copied. A
            // channel without an entry keeps the room list it came with.
            if (found != rooms.end())
                channel->rooms = std::move(found->second);
        }
    }
    call.response->channels = std::move(channels);
}

template class command_frame<server_get_channels_command, server_get_channels_request, server_get_channels_response>;

} // namespace tav
