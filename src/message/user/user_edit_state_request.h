// Sets the caller's state toward another user (type 2005): bit 0 of `mask` the read marker, bit 1
// the mute flag, whose value is flags bit 1.
#pragma once

#include "message/user/user_request.h"

#include <atomic>
#include <cstdint>

namespace tav {

class user_edit_state_request final : public message_codec<user_edit_state_request, user_request>
{
public:
    // On the wire: never renumber.
    static constexpr data_type message_type = data_type::edit_state;

    // Bit 1 of the flag word: the caller mutes the user (read when `has_muted()`).
    static constexpr std::uint32_t flag_muted = 0x2;

    std::atomic<std::uint32_t> mask{0};
    // Id of the last direct text read; 0 clears the marker.
    std::uint64_t last_read_id = 0;

    static constexpr auto wire()
    {
        return fields<user_edit_state_request, user_request>(non_zero(&user_edit_state_request::mask),
                                                             &user_edit_state_request::last_read_id);
    }

    user_edit_state_request();

    bool has_last_read_id() const { return (mask.load() & 0x1u) != 0; }
    bool has_muted() const { return (mask.load() & 0x2u) != 0; }
    bool muted() const { return has_flag(flag_muted); }
};

} // namespace tav
