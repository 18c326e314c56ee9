// Mutes (flags bit 1 set) or unmutes one participant of a room's voice session (type 9000). Its
// `user_id` is its own level's field, not a `room_user_request`.
#pragma once

#include "message/room/room_request.h"

#include <cstdint>

namespace tav {

class room_mute_voip_user_request final : public message_codec<room_mute_voip_user_request, room_request>
{
public:
    // On the wire: never renumber.
    static constexpr data_type message_type = data_type::mute_voip_user;
    static constexpr std::uint32_t flag_muted = 0x2;

    // The participant.
    std::uint64_t user_id = 0;

    static constexpr auto wire()
    {
        return fields<room_mute_voip_user_request, room_request>(non_zero(&room_mute_voip_user_request::user_id));
    }

    room_mute_voip_user_request();
};

} // namespace tav
