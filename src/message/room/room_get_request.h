// Asks for one room's record as the sender sees it (type 4000).
#pragma once

#include "message/room/room_request.h"

#include <cstdint>

namespace tav {

class room_get_request final : public message_codec<room_get_request, room_request>
{
public:
    // On the wire: never renumber.
    static constexpr data_type message_type = data_type::get;

    static constexpr auto wire() { return fields<room_get_request, room_request>(); }

    room_get_request();
};

} // namespace tav
