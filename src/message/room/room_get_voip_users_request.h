// Asks for the other participants of a room's voice session (type 4027).
#pragma once

#include "message/room/room_request.h"

#include <cstdint>

namespace tav {

class room_get_voip_users_request final : public message_codec<room_get_voip_users_request, room_request>
{
public:
    // On the wire: never renumber.
    static constexpr data_type message_type = data_type::get_voip_users;

    static constexpr auto wire() { return fields<room_get_voip_users_request, room_request>(); }

    room_get_voip_users_request();
};

} // namespace tav
