// Changes the caller's own state toward the server (type 2005): flags bit 1 is the new
// muted state. Not valid without a mask bit.
#pragma once

#include "message/server/server_request.h"

#include <atomic>
#include <cstdint>

namespace tav {

class server_edit_state_request final : public message_codec<server_edit_state_request, server_request>
{
public:
    // On the wire: never renumber.
    static constexpr data_type message_type = data_type::edit_state;
    // Flags bit 1: mute the server for the caller. On the wire: never renumber.
    static constexpr std::uint32_t flag_muted = 0x2;
    // Bits of `mask`. On the wire: never renumber.
    static constexpr std::uint32_t mask_muted = 0x1;

    std::atomic<std::uint32_t> mask{0};

    static constexpr auto wire()
    {
        return fields<server_edit_state_request, server_request>(non_zero(&server_edit_state_request::mask));
    }

    server_edit_state_request();

    bool changed() const { return mask.load() != 0; }
    bool has_muted() const { return (mask.load() & mask_muted) != 0; }
    bool muted() const { return has_flag(flag_muted); }
};

} // namespace tav
