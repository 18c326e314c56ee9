// Asks for a room file's preview image (type 4006).
#pragma once

#include "message/room/room_file_request.h"

#include <cstdint>

namespace tav {

class room_get_file_image_request final : public message_codec<room_get_file_image_request, room_file_request>
{
public:
    // On the wire: never renumber.
    static constexpr data_type message_type = data_type::get_file_image;

    static constexpr auto wire() { return fields<room_get_file_image_request, room_file_request>(); }

    room_get_file_image_request();
};

} // namespace tav
