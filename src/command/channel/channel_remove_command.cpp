#include "command/channel/channel_remove_command.h"

#include "command/channel/channel_guard.h"
#include "command/command_frame.ipp"
#include "command/room/room_voice.h"
#include "core/entity.h"
#include "core/global_entity.h"
#include "db/table/channel_access_table.h"
#include "db/table/channel_table.h"
#include "db/table/room_file_table.h"
#include "message/channel/channel_fieldless_messages.h"
#include "server/arrival_watch.h"
#include "server/connected_audience.h"
#include "server/user_admin_set_component.h"
#include "server/stored_file.h"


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
    // A secret channel's audience is asked from the smaller side: its own rows while they name
    // no more users than half the connected devices (own_rows_bound), else the connected alone;
    // never every holder of a linked role, nor every connected user for a channel of three. A
    // user not connected reads the channels it sees when it joins again.
    const auto read = channel_get_sight_within(&connection, channel_id, connected_audience::own_rows_bound());
    call.state.secret = !read.every_user;
    if (call.state.secret) {
        if (!read.seen.more)
            call.state.audience = read.seen.ids;
        else {
            // Whoever arrives after the walk may read the channel until the commit: asked too.
            const auto among = [channel_id](sql_connection& asking, const std::set<std::uint64_t>& asked) {
                return channel_get_sight_among(&asking, channel_id, asked).value_or(std::set<std::uint64_t>{});
            };
            call.state.arrivals = watch_arrivals(among);
            auto walked = without_administrators(connected_audience::connected_users());
            call.state.audience = among(connection, walked);
            call.state.arrivals->walked(std::move(walked));
        }
        // The administrators saw it as such now: told even when demoted before the notice goes.
        // So are the users whose demotion came before and whose hidden channels are not read
        // yet: that read will not find it.
        for (const auto id : administrator_ids())
            call.state.audience.insert(id);
        if (const auto admins = global_entity ? global_entity->get<user_admin_set_component>() : nullptr)
            for (const auto id : admins->pending_demotions())
                call.state.audience.insert(id);
    }
    call.state.rooms = channel_get_room_ids(&connection, channel_id);
    call.set_changed(channel_remove(&connection, channel_id) > 0);
}

notice channel_remove_command::notify(context& call) const
{
    // A room's users are its channel's: they hear of the channel's removal, not of each leave.
    // Its rooms' voice ends before the notice is handed to the fan-out, so that none of their
    // waiting news goes after it.
    for (const auto room_id : call.state.rooms)
        end_room_voice(room_id);
    // Committed: whoever arrives from now on finds the channel gone. One who arrived since the
    // walk and saw it hears of it with the rest.
    if (call.state.arrivals) {
        const auto found = call.state.arrivals->close();
        call.state.audience.insert(found.begin(), found.end());
    }
    // Who saw the channel just before it went: the audience read beside the removal, or every
    // user for a public channel; the administrators either way.
    return notice::known_sight(std::make_shared<channel_remove_notify>(call.request),
                               call.state.secret ? sight_ask::admitted(call.state.audience) : std::nullopt);
}

void channel_remove_command::after(context& call) const
{
    if (!call.changed())
        return;
    remove_stored_files(std::move(call.state.digests));
}

template class command_frame<channel_remove_command, channel_remove_request, channel_remove_response, channel_removal>;

} // namespace tav
