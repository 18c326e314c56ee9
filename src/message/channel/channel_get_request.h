// Reads one channel (type 4000) with its rooms and, when secret, the roles and members it
// admits. Valid with a channel.
#pragma once

#include "message/channel/channel_request.h"

#include <cstdint>

namespace tav {

class channel_get_request final : public message_codec<channel_get_request, channel_request>
{
public:
    // On the wire: never renumber.
    static constexpr data_type message_type = data_type::get;

    static constexpr auto wire() { return fields<channel_get_request, channel_request>(); }

    channel_get_request();
};

} // namespace tav
