// Asks to remove a room folder (type 3003).
#pragma once

#include "message/room/room_folder_request.h"

#include <cstdint>

namespace tav {

class room_remove_folder_request final : public message_codec<room_remove_folder_request, room_folder_request>
{
public:
    // On the wire: never renumber.
    static constexpr data_type message_type = data_type::remove_folder;

    static constexpr auto wire() { return fields<room_remove_folder_request, room_folder_request>(); }

    room_remove_folder_request();
};

} // namespace tav
