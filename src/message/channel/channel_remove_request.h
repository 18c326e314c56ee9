// Removes a channel (type 3000) with its rooms. Valid with a channel.
#pragma once

#include "message/channel/channel_request.h"

#include <cstdint>

namespace tav {

class channel_remove_request final : public message_codec<channel_remove_request, channel_request>
{
public:
    // On the wire: never renumber.
    static constexpr data_type message_type = data_type::remove;

    static constexpr auto wire() { return fields<channel_remove_request, channel_request>(); }

    channel_remove_request();
};

} // namespace tav
