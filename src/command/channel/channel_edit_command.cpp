#include "command/channel/channel_edit_command.h"

#include "command/channel/channel_guard.h"
#include "command/channel_bounds.h"
#include "command/command_frame.ipp"
#include "core/clock.h"
#include "db/table/channel_access_table.h"
#include "db/table/channel_table.h"
#include "message/channel/channel_edit_request.h"
#include "message/channel/channel_fieldless_messages.h"
#include "server/connected_audience.h"
#include "server/content_store.h"

namespace tav {

verdict channel_edit_command::check(context& call) const
{
    const auto& request = *call.request;
    const verdict allowed = channel_guard(call, channel_right::manage, request.channel_id);
    if (allowed.refused() || !request.edit_image() || request.image.empty())
        return allowed;
    if (!content_store::matches(request.image, request.image_hash))
        return verdict::refuse(data_status::invalid_hash);
    const auto stored = call.store_whole(request.image, request.image_hash, call.state.claim);
    return stored == data_status::none ? verdict::proceed() : verdict::refuse(data_status::exception);
}

void channel_edit_command::apply(context& call, sql_connection& connection) const
{
    const auto& request = *call.request;
    // A channel made secret lists its direct members in its read: no more than one frame holds.
    if (request.edit_secret() && request.secret() &&
        channel_user_count(&connection, request.channel_id) > channel_member_limit) {
        refuse_past_bound(call, *call.response, name);
        return;
    }
    // Read on the strand, beside the write, so no other change comes between the two.
    const std::string before = request.edit_image() ? channel_get_image_hash(&connection, request.channel_id) : "";
    // Only a public channel made secret costs sight, and its audience was every user: no
    // audience is read here, only the stored flag.
    call.state.made_secret = request.edit_secret() && request.secret() &&
                             channel_is_secret(&connection, request.channel_id) == false;
    call.state.modified = static_cast<std::uint64_t>(system_milliseconds());
    bool changed = false;
    if (!keep_within_channel_bounds(call, *call.response, name, connection, request.channel_id, [&] {
            changed = channel_update(&connection, request, call.state.modified) != 0;
            return changed ? request.channel_id : 0;
        }))
        return;
    call.set_changed(changed);
    const std::string now = request.image.empty() ? std::string() : request.image_hash;
    if (call.changed() && !before.empty() && before != now)
        call.state.replaced = before;
}

notice channel_edit_command::notify(context& call) const
{
    // Asked after the change: a channel made secret reaches only those who still see it.
    const auto channel_id = call.request->channel_id;
    notice told = channel_notice(std::make_shared<channel_edit_notify>(call.request), channel_id);
    // Every user saw the public channel: whoever is connected and no longer sees it lost it.
    if (call.state.made_secret) {
        // Who saw it: those connected now, on the strand right after the commit, as a wide
        // change walks them; whoever comes later reads the channel secret.
        told.then = [channel_id, modified = call.state.modified,
                     connected = std::make_shared<const std::set<std::uint64_t>>(
                         connected_audience::connected_users())] {
            return sight_narrowed_notices(channel_id, modified, *connected);
        };
        // Unread after its tries: every talker of its rooms may have lost it, and leaves, untold.
        told.unread = [channel_id] {
            return leave_voice_unread({channel_id}, [](std::uint64_t, std::uint64_t) { return true; });
        };
    }
    return told;
}

void channel_edit_command::after(context& call) const
{
    call.state.claim = {};
    if (!call.state.replaced.empty())
        call.store().remove(call.state.replaced);
}

template class command_frame<channel_edit_command, channel_edit_request, channel_edit_response, channel_edit_image>;

} // namespace tav
