#include "command/user/user_remove_role_command.h"

#include "command/channel/channel_guard.h"
#include "command/command_frame.ipp"
#include "command/room/room_voice_right.h"
#include "command/user/user_channel_notices.h"
#include "command/user/user_target.h"
#include "db/table/channel_access_table.h"
#include "db/table/role_table.h"
#include "db/table/user_role_table.h"
#include "message/user/user_fieldless_messages.h"

#include <set>

namespace tav {

verdict user_remove_role_command::check(context& call) const
{
    return resolve_user(call);
}

void user_remove_role_command::apply(context& call, sql_connection& connection) const
{
    const auto user_id = call.request->user_id;
    const auto role_id = call.request->role_id;
    // Read on the strand right before the removal: a grant of the same role queued ahead of
    // it has run by now, so the channels it opened count as seen. Only the secret channels
    // the role opens can be lost (a public one is seen by every user), never every channel.
    call.state.channels = channel_get_role_sight_ids(&connection, user_id, role_id);
    call.state.voice = role_has_permission(&connection, role_id, permissions::room_voice);
    call.set_changed(user_role_remove(&connection, user_id, role_id) > 0);
}

notice user_remove_role_command::notify(context& call) const
{
    const std::uint64_t user_id = call.request->user_id;
    notice told = notice::one_user(std::make_shared<user_remove_role_notify>(call.request), user_id);
    // The voice the change ends ends first: the voice bit's (no channel asked), then in the
    // channels the user talks in; the other channels the role opened are asked after the
    // leaves are told. Unread after their tries, the user's voice in those channels ends untold.
    told.then = [user_id, saw = std::move(call.state.channels), voice = call.state.voice] {
        std::vector<notice> notices;
        if (voice)
            notices.push_back(voice_right_notice([user_id](std::uint64_t id) { return id == user_id; }));
        const auto only_user = [user_id](std::uint64_t, std::uint64_t id) { return id == user_id; };
        const auto unread = [saw, only_user] { return leave_voice_unread(saw, only_user); };
        // Told before any channel is asked.
        notice lost_sight;
        lost_sight.then = [user_id, saw, only_user, unread] {
            leave_voice_of_lost_sight(saw, only_user);
            notice removals;
            removals.then = [user_id, saw] {
                std::set<std::uint64_t> lost;
                for (const auto channel_id : saw)
                    if (!no_longer_seeing(channel_id, {user_id}).empty())
                        lost.insert(channel_id);
                return user_lost_channels(user_id, lost);
            };
            removals.unread = unread;
            std::vector<notice> next;
            next.push_back(std::move(removals));
            return next;
        };
        lost_sight.unread = unread;
        notices.push_back(std::move(lost_sight));
        return notices;
    };
    return told;
}

template class command_frame<user_remove_role_command, user_remove_role_request, user_remove_role_response,
                             user_remove_role_sight>;

} // namespace tav
