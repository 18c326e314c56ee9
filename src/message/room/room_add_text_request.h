// Posts a text to a room (type 1008); `files` attachments follow as `room_add_text_file_request`
// frames. `text_id` stays 0. Flags bit 1 marks the text anonymous, bit 3 urgent. A null mention
// entry is read and counted; the command that stores mentions must not follow it.
#pragma once

#include "message/room/room_text_request.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace tav {

class mention_data;

class room_add_text_request final : public message_codec<room_add_text_request, room_text_request>
{
public:
    // On the wire: never renumber.
    static constexpr data_type message_type = data_type::add_text;

    // Bits of the flag word: on the wire, never renumber.
    static constexpr std::uint32_t flag_anonymous = 0x2; // the author is not shown
    static constexpr std::uint32_t flag_urgent = 0x8;

    // The number of attachment frames that follow.
    std::uint32_t files = 0;
    // At most 32; also refused by the reader before it allocates.
    std::vector<std::shared_ptr<mention_data>> mentions;
    // The quoted room text; 0 for none.
    std::uint64_t quoted_id = 0;
    // Empty, or the sender's signature of `text` (64 or 4595 bytes).
    std::string signature;
    std::uint64_t social_id = 0;
    std::string text;

    static constexpr auto wire()
    {
        return fields<room_add_text_request, room_text_request>(&room_add_text_request::files,
                                                                count_at_most(&room_add_text_request::mentions, 32),
                                                                &room_add_text_request::quoted_id,
                                                                &room_add_text_request::signature,
                                                                &room_add_text_request::social_id,
                                                                &room_add_text_request::text);
    }

    room_add_text_request();

    bool valid() const override;

    bool no_social_id() const { return social_id == 0; }
    bool has_social_id() const { return social_id != 0; }

    bool anonymous() const { return has_flag(flag_anonymous); }
    bool urgent() const { return has_flag(flag_urgent); }
};

} // namespace tav
