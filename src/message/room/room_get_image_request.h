// Asks for a room's image (type 4011).
#pragma once

#include "message/room/room_request.h"

#include <cstdint>

namespace tav {

class room_get_image_request final : public message_codec<room_get_image_request, room_request>
{
public:
    // On the wire: never renumber.
    static constexpr data_type message_type = data_type::get_image;

    static constexpr auto wire() { return fields<room_get_image_request, room_request>(); }

    room_get_image_request();
};

} // namespace tav
