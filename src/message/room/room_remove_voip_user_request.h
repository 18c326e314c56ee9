// Takes the sender out of a room's voice session (type 3011). The sender always removes itself:
// the command overwrites `user_id`, which a client sends as 0.
#pragma once

#include "message/room/room_user_request.h"

#include <cstdint>

namespace tav {

class room_remove_voip_user_request final : public message_codec<room_remove_voip_user_request, room_user_request>
{
public:
    // On the wire: never renumber.
    static constexpr data_type message_type = data_type::remove_voip_user;

    static constexpr auto wire() { return fields<room_remove_voip_user_request, room_user_request>(); }

    room_remove_voip_user_request();

    bool valid() const override;
};

} // namespace tav
