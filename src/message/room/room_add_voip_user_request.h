// Asks to join a room's voice session (type 1016). The joining user is always the sender: the
// command overwrites `user_id`, which a client sends as 0.
#pragma once

#include "message/room/room_user_request.h"

#include <cstdint>

namespace tav {

class room_add_voip_user_request final : public message_codec<room_add_voip_user_request, room_user_request>
{
public:
    // On the wire: never renumber.
    static constexpr data_type message_type = data_type::add_voip_user;

    static constexpr auto wire() { return fields<room_add_voip_user_request, room_user_request>(); }

    room_add_voip_user_request();

    bool valid() const override;
};

} // namespace tav
