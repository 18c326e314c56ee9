// Asks to remove a room file (type 3002).
#pragma once

#include "message/room/room_file_request.h"

#include <cstdint>

namespace tav {

class room_remove_file_request final : public message_codec<room_remove_file_request, room_file_request>
{
public:
    // On the wire: never renumber.
    static constexpr data_type message_type = data_type::remove_file;

    static constexpr auto wire() { return fields<room_remove_file_request, room_file_request>(); }

    room_remove_file_request();
};

} // namespace tav
