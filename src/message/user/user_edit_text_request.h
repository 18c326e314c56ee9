// Changes an own direct text (type 2006): mask bit 0 the mentions, bit 2 the text with its
// signature, bit 3 the urgent mark (from flags bit 1); bit 1 is carried and never read. `files`
// counts only for `valid()`, and the content rule holds whatever the mask.
#pragma once

#include "message/user/user_text_request.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace tav {

class mention_data;

class user_edit_text_request final : public message_codec<user_edit_text_request, user_text_request>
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
    // An empty text clears the stored text and signature.
    std::string text;

    static constexpr auto wire()
    {
        return fields<user_edit_text_request, user_text_request>(non_zero(&user_edit_text_request::mask),
                                                                 &user_edit_text_request::files,
                                                                 count_at_most(&user_edit_text_request::mentions, 32),
                                                                 &user_edit_text_request::signature,
                                                                 &user_edit_text_request::text);
    }

    user_edit_text_request();

    bool valid() const override;

    bool has_mentions() const { return (mask.load() & (1u << 0)) != 0; }
    bool has_spare() const { return (mask.load() & (1u << 1)) != 0; }
    bool has_text() const { return (mask.load() & (1u << 2)) != 0; }
    bool has_urgent() const { return (mask.load() & (1u << 3)) != 0; }
    bool urgent() const { return has_flag(flag_urgent); }
    bool has_changes() const { return mask.load() != 0; }
    // One atomic step each, so that bits set from two threads are both kept.
    void set_mentions(bool value) { set_mask(1u << 0, value); }
    void set_spare(bool value) { set_mask(1u << 1, value); }
    void set_text(bool value) { set_mask(1u << 2, value); }
    void set_urgent(bool value) { set_mask(1u << 3, value); }

private:
    void set_mask(std::uint32_t bit, bool value);
};

} // namespace tav
