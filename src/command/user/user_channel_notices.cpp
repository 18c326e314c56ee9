/*
 * Builds the notices for a user who no longer sees some channels, removals ahead of voice leaves.
 */
#include "command/user/user_channel_notices.h"

#include "command/channel/channel_guard.h"
#include "command/room/room_voice.h"
#include "message/channel/channel_fieldless_messages.h"

namespace tav {

std::vector<notice> user_lost_channels(std::uint64_t user_id, const std::set<std::uint64_t>& lost)
{
    // without_administrators empties the one-element list for an administrator, whose voice is
    // then left alone too.
    if (lost.empty() || without_administrators({user_id}).empty())
        return {};
    auto notices = user_channel_notices<channel_remove_notify>(lost, user_id);
    for (auto& leave : leave_channels_voice(user_id, lost))
        notices.push_back(std::move(leave));
    return notices;
}

} // namespace tav
