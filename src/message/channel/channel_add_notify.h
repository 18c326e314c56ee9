// A channel became visible to the receiver (type 1000): it was created, or a grant or a role
// of the receiver admitted them. Built from the creating request or from nothing, after which
// the sender sets the channel and the acting user.
#pragma once

#include "message/channel/channel_notify.h"

#include <cstdint>
#include <memory>

namespace tav {

class channel_request;

class channel_add_notify final : public message_codec<channel_add_notify, channel_notify>
{
public:
    // On the wire: never renumber.
    static constexpr data_type message_type = data_type::add;

    static constexpr auto wire() { return fields<channel_add_notify, channel_notify>(); }

    channel_add_notify();
    explicit channel_add_notify(const std::shared_ptr<channel_request>& request);
};

} // namespace tav
