// Asks for one room folder's record (type 4008).
#pragma once

#include "message/room/room_folder_request.h"

#include <cstdint>

namespace tav {

class room_get_folder_request final : public message_codec<room_get_folder_request, room_folder_request>
{
public:
    // On the wire: never renumber.
    static constexpr data_type message_type = data_type::get_folder;

    static constexpr auto wire() { return fields<room_get_folder_request, room_folder_request>(); }

    room_get_folder_request();
};

} // namespace tav
