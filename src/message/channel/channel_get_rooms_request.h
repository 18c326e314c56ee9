// Lists the rooms of a channel that the caller may see (type 4023). Valid with a channel.
#pragma once

#include "message/channel/channel_request.h"

#include <cstdint>

namespace tav {

class channel_get_rooms_request final : public message_codec<channel_get_rooms_request, channel_request>
{
public:
    // On the wire: never renumber.
    static constexpr data_type message_type = data_type::get_rooms;

    static constexpr auto wire() { return fields<channel_get_rooms_request, channel_request>(); }

    channel_get_rooms_request();
};

} // namespace tav
