// Asks for one room file's record (type 4004).
#pragma once

#include "message/room/room_file_request.h"

#include <cstdint>

namespace tav {

class room_get_file_request final : public message_codec<room_get_file_request, room_file_request>
{
public:
    // On the wire: never renumber.
    static constexpr data_type message_type = data_type::get_file;

    static constexpr auto wire() { return fields<room_get_file_request, room_file_request>(); }

    room_get_file_request();
};

} // namespace tav
