#include "command/channel/channel_remove_command.h"

#include "command/channel/channel_guard.h"
#include "command/command_frame.ipp"
#include "command/room/room_voice.h"
#include "db/table/channel_access_table.h"
#include "db/table/channel_table.h"
#include "db/table/room_file_table.h"
#include "message/channel/channel_fieldless_messages.h"
#include "server/connected_audience.h"
#include "server/stored_file.h"

#include <functional>

namespace tav {

verdict channel_remove_command::check(context& call) const
{
    return channel_guard(call, channel_right::manage, call.request->channel_id);
}

void channel_remove_command::apply(context& call, sql_connection& connection) const
{
    const auto channel_id = call.request->channel_id;
    // Read on the strand just before the removal: the rows that say who sees the channel go
    // with it, and no grant can come between; so do its rooms' rows naming stored files.
    call.state.digests = channel_rooms_digests(&connection, channel_id);
    if (auto image = channel_get_image_hash(&connection, channel_id); !image.empty())
        call.state.digests.push_back(std::move(image));
    call.state.secret = channel_is_secret(&connection, channel_id).value_or(false);
    // Of a secret channel's audience only the connected are asked (administrators see it
    // anyway): the strand's work follows who is connected, never every holder of a linked role.
    // A user not connected reads the channels it sees when it joins again.
    if (call.state.secret)
        call.state.audience =
            channel_get_sight_among(&connection, channel_id, without_administrators(connected_audience::connected_users()))
                .value_or(std::set<std::uint64_t>{});
    call.state.rooms = channel_get_room_ids(&connection, channel_id);
    call.set_changed(channel_remove(&connection, channel_id) > 0);
}

namespace {

// Who saw the channel just before it went: the audience read beside the removal, or every
// user for a public channel; the administrators either way (notify_sight).
notice::sight_among former_audience(const channel_removal& removal)
{
    return [secret = removal.secret, audience = removal.audience](const std::set<std::uint64_t>&) {
        return secret ? std::optional(audience) : std::nullopt;
    };
}

} // namespace

notice channel_remove_command::notify(context& call) const
{
    return notice::computed_sight(std::make_shared<channel_remove_notify>(call.request), former_audience(call.state));
}

void channel_remove_command::after(context& call) const
{
    if (!call.changed())
        return;
    // A room's users are its channel's.
    for (const auto room_id : call.state.rooms)
        end_room_voice(call.request->channel_id, room_id, former_audience(call.state));
    remove_stored_files(std::move(call.state.digests));
}

template class command_frame<channel_remove_command, channel_remove_request, channel_remove_response, channel_removal>;

} // namespace tav
