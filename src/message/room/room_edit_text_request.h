// Changes a text of the room (type 2006), by its owner: mask bit 1 the mentions, bit 3 the text
// with its signature, bit 4 the urgent mark (from flags bit 1). `files` counts only for `valid()`.
#pragma once

#include "message/room/room_text_request.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace tav {

class mention_data;

class room_edit_text_request final : public message_codec<room_edit_text_request, room_text_request>
{
public:
    // On the wire: never renumber.
    static constexpr data_type message_type = data_type::edit_text;

    // Bits of the flag word: on the wire, never renumber.
    static constexpr std::uint32_t flag_urgent = 0x2; // the new urgent mark, written when the mask says so

    std::atomic<std::uint32_t> mask{0};
    std::uint32_t files = 0;
    // At most 32; also refused by the reader before it allocates.
    std::vector<std::shared_ptr<mention_data>> mentions;
    std::string signature;
    std::string text;

    static constexpr auto wire()
    {
        return fields<room_edit_text_request, room_text_request>(non_zero(&room_edit_text_request::mask),
                                                                 &room_edit_text_request::files,
                                                                 count_at_most(&room_edit_text_request::mentions, 32),
                                                                 &room_edit_text_request::signature,
                                                                 &room_edit_text_request::text);
    }

    room_edit_text_request();

    bool valid() const override;

    bool has_mentions() const { return (mask.load() & (1u << 1)) != 0; }
    bool has_signature() const { return (mask.load() & (1u << 2)) != 0; }
    bool has_text() const { return (mask.load() & (1u << 3)) != 0; }
    bool has_urgent() const { return (mask.load() & (1u << 4)) != 0; }
    bool urgent() const { return has_flag(flag_urgent); }
    bool has_changes() const { return mask.load() != 0; }
    // One atomic step each, so that bits set from two threads are both kept.
    void set_mentions(bool value) { set_mask(1u << 1, value); }
    void set_signature(bool value) { set_mask(1u << 2, value); }
    void set_text(bool value) { set_mask(1u << 3, value); }
    void set_urgent(bool value) { set_mask(1u << 4, value); }

private:
    void set_mask(std::uint32_t bit, bool value);
};

} // namespace tav
