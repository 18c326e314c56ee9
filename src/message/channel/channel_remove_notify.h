// A channel went away for the receiver (type 3000): it was removed, or a revoke took away
// the receiver's sight of it. Built from the removal request or from nothing, after which
// the sender sets the channel and the acting user.
#pragma once

#include "message/channel/channel_notify.h"

#include <cstdint>
#include <memory>

namespace tav {

class channel_request;

class channel_remove_notify final : public message_codec<channel_remove_notify, channel_notify>
{
public:
    // On the wire: never renumber.
    static constexpr data_type message_type = data_type::remove;

    static constexpr auto wire() { return fields<channel_remove_notify, channel_notify>(); }

    channel_remove_notify();
    explicit channel_remove_notify(const std::shared_ptr<channel_request>& request);
};

} // namespace tav
