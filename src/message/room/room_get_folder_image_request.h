// Asks for a room folder's image (type 4024).
#pragma once

#include "message/room/room_folder_request.h"

#include <cstdint>

namespace tav {

class room_get_folder_image_request final : public message_codec<room_get_folder_image_request, room_folder_request>
{
public:
    // On the wire: never renumber.
    static constexpr data_type message_type = data_type::get_folder_image;

    static constexpr auto wire() { return fields<room_get_folder_image_request, room_folder_request>(); }

    room_get_folder_image_request();
};

} // namespace tav
