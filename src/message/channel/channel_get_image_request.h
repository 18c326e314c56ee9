// Reads the bytes of a channel's stored image (type 4011). Valid with a channel.
#pragma once

#include "message/channel/channel_request.h"

#include <cstdint>

namespace tav {

class channel_get_image_request final : public message_codec<channel_get_image_request, channel_request>
{
public:
    // On the wire: never renumber.
    static constexpr data_type message_type = data_type::get_image;

    static constexpr auto wire() { return fields<channel_get_image_request, channel_request>(); }

    channel_get_image_request();
};

} // namespace tav
