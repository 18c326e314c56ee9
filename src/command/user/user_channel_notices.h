// The channel notices a role change sends its user, one per channel in ascending id; the
// frame sets their acting user. Used by the role commands' follow-ups, in the fan-out task.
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

} // namespace tav
