// One voice packet of a participant (type 1017), over UDP; never answered, so the response flag is
// clear. Flags bit 1 asks for the packet back, bit 2 marks an encrypted payload, bit 3 a muted
// input.
#pragma once

#include "message/room/room_request.h"

#include <cstdint>
#include <string>

namespace tav {

class room_add_voip_user_data_request final : public message_codec<room_add_voip_user_data_request, room_request>
{
public:
    // On the wire: never renumber.
    static constexpr data_type message_type = data_type::add_voip_user_data;
    static constexpr std::uint32_t flag_echo = 0x2;
    static constexpr std::uint32_t flag_encrypted = 0x4;
    static constexpr std::uint32_t flag_input_muted = 0x8;

    // The payload, opaque to the server; may be empty.
    std::string data;
    // The sender's packet counter.
    std::uint32_t sequence = 0;

    static constexpr auto wire()
    {
        return fields<room_add_voip_user_data_request, room_request>(&room_add_voip_user_data_request::data,
                                                                     &room_add_voip_user_data_request::sequence);
    }

    room_add_voip_user_data_request();
};

} // namespace tav
