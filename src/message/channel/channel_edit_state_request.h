// The caller's own state in a channel (type 2005): how far it has read and whether it muted
// the channel; `mask` selects which, the muted value is flag bit 1. Valid with a channel and
// a mask.
#pragma once

#include "message/channel/channel_request.h"

#include <atomic>
#include <cstdint>

namespace tav {

class channel_edit_state_request final : public message_codec<channel_edit_state_request, channel_request>
{
public:
    // On the wire: never renumber.
    static constexpr data_type message_type = data_type::edit_state;

    // Bit 1 of the flag word: the caller mutes the channel (read when `edit_muted()`).
    static constexpr std::uint32_t flag_muted = 0x2;
    // Bits of `mask`, on the wire: never renumber.
    static constexpr std::uint32_t mask_last_read_id = 1u << 0;
    static constexpr std::uint32_t mask_muted = 1u << 1;

    // The id of the last text the caller has read in the channel.
    std::uint64_t last_read_id = 0;
    // Which of the two the request sets; never 0.
    std::atomic<std::uint32_t> mask{0};

    static constexpr auto wire()
    {
        return fields<channel_edit_state_request, channel_request>(non_zero(&channel_edit_state_request::mask),
            &channel_edit_state_request::last_read_id);
    }

    channel_edit_state_request();

    bool muted() const { return has_flag(flag_muted); }
    bool edit_last_read_id() const { return (mask.load() & mask_last_read_id) != 0; }
    bool edit_muted() const { return (mask.load() & mask_muted) != 0; }
};

} // namespace tav
