// Asks to remove a room (type 3000).
#pragma once

#include "message/room/room_request.h"

#include <cstdint>

namespace tav {

class room_remove_request final : public message_codec<room_remove_request, room_request>
{
public:
    // On the wire: never renumber.
    static constexpr data_type message_type = data_type::remove;

    static constexpr auto wire() { return fields<room_remove_request, room_request>(); }

    room_remove_request();
};

} // namespace tav
