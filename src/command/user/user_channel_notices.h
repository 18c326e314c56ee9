// The channel notices a role change sends its user, one per channel in ascending id; the
// frame sets their acting user. Used by the role commands' follow-ups, in the fan-out task,
// and by the follow-up of a demotion.
#pragma once

#include "command/command_frame.h"

#include <cstdint>
#include <memory>
#include <set>
#include <vector>

namespace tav {

template <class ChannelNotify>
std::vector<notice> user_channel_notices(const std::set<std::uint64_t>& channels, std::uint64_t user_id)
{
    std::vector<notice> notices;
    notices.reserve(channels.size());
    for (const std::uint64_t channel : channels) {
        auto notify = std::make_shared<ChannelNotify>();
        notify->channel_id = channel;
        notices.push_back(notice::one_user(std::move(notify), user_id));
    }
    return notices;
}

// What a user who lost sight of the channels is told: the removal of each, then its leaves
// of the voice of their rooms, which end here (leave_channels_voice). Nothing for an
// administrator, who sees every channel.
std::vector<notice> user_lost_channels(std::uint64_t user_id, const std::set<std::uint64_t>& lost);

} // namespace tav
