// Sets the sender's own state of a room (type 2005): mask bit 0 its last read text, bit 1 its
// muting, whose value is bit 1 of the data level's flags (set: muted).
#pragma once

#include "message/room/room_request.h"

#include <atomic>
#include <cstdint>

namespace tav {

class room_edit_state_request final : public message_codec<room_edit_state_request, room_request>
{
public:
    // On the wire: never renumber.
    static constexpr data_type message_type = data_type::edit_state;

    std::atomic<std::uint32_t> mask{0};
    // The last room text the sender has read; 0 clears it.
    std::uint64_t last_read_id = 0;

    static constexpr auto wire()
    {
        return fields<room_edit_state_request, room_request>(non_zero(&room_edit_state_request::mask),
                                                             &room_edit_state_request::last_read_id);
    }

    room_edit_state_request();

    static constexpr std::uint32_t flag_muted = 0x2;
    bool has_last_read_id() const { return (mask.load() & (1u << 0)) != 0; }
    bool has_muted() const { return (mask.load() & (1u << 1)) != 0; }
    bool has_changes() const { return mask.load() != 0; }
};

} // namespace tav
