// The owner changes a server text (type 2006). Flags bit 1 stores the new text as encrypted
// bytes. Valid with a text id, a mask and a text or attachments.
#pragma once

#include "message/server/server_text_request.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace tav {

class mention_data;

class server_edit_text_request final : public message_codec<server_edit_text_request, server_text_request>
{
public:
    static constexpr data_type message_type = data_type::edit_text;

    // Which parts change: bit 0 mentions, bit 2 text and signature.
    std::atomic<std::uint32_t> mask{0};
    // Attachments the text has; only valid() reads it.
    std::uint32_t files = 0;
    // The new mentions (mask bit 0): at most 32, refused by the reader before it allocates;
    // null entries are refused.
    std::vector<std::shared_ptr<mention_data>> mentions;
    // Over the new `text`: empty, 64 or 4,595 bytes.
    std::string signature;
    // The new text (mask bit 2); empty clears text and signature.
    std::string text;

    static constexpr auto wire()
    {
        return fields<server_edit_text_request, server_text_request>(
            non_zero(&server_edit_text_request::mask), &server_edit_text_request::files,
            count_at_most(&server_edit_text_request::mentions, 32), &server_edit_text_request::signature, &server_edit_text_request::text);
    }

    server_edit_text_request();

    static constexpr std::uint32_t flag_encrypted = 0x2;
    static constexpr std::uint32_t mask_mentions = 0x1;
    static constexpr std::uint32_t mask_spare = 0x2;
    static constexpr std::uint32_t mask_text = 0x4;

    bool valid() const override;
    bool encrypted() const { return has_flag(flag_encrypted); }
    bool plain() const { return !encrypted(); }
    bool has_mentions() const { return (mask.load() & mask_mentions) != 0; }
    bool has_spare() const { return (mask.load() & mask_spare) != 0; }
    bool has_text() const { return (mask.load() & mask_text) != 0; }
    void set_mentions(bool on) { set_mask(mask_mentions, on); }
    void set_spare(bool on) { set_mask(mask_spare, on); }
    void set_text(bool on) { set_mask(mask_text, on); }

private:
    // One atomic step per bit.
    void set_mask(std::uint32_t bit, bool on);
};

} // namespace tav
