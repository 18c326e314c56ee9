// Changes a text of a quantum conversation (type 2006), by its author: mask bit 1 the text
// with its signature (an empty text clears both), bit 2 the mentions, bit 3 the urgent mark
// (from flags bit 1). Bit 0 travels with the rest and means nothing yet; `files` is carried only.
#pragma once

#include "message/quantum/quantum_text_request.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace tav {

class mention_data;

class quantum_edit_text_request final : public message_codec<quantum_edit_text_request, quantum_text_request>
{
public:
    // On the wire: never renumber.
    static constexpr data_type message_type = data_type::edit_text;

    // The mask bits and the flag bit: on the wire, never renumber.
    static constexpr std::uint32_t mask_reserved = 1u << 0;
    static constexpr std::uint32_t mask_text = 1u << 1;
    static constexpr std::uint32_t mask_mentions = 1u << 2;
    static constexpr std::uint32_t mask_urgent = 1u << 3;
    static constexpr std::uint32_t flag_urgent = 0x2;

    std::atomic<std::uint32_t> mask{0};
    std::uint32_t files = 0;
    // At most 32.
    std::vector<std::shared_ptr<mention_data>> mentions;
    std::string signature;
    std::string text;

    static constexpr auto wire()
    {
        return fields<quantum_edit_text_request, quantum_text_request>(
            non_zero(&quantum_edit_text_request::mask), &quantum_edit_text_request::files,
            count_at_most(&quantum_edit_text_request::mentions, 32), &quantum_edit_text_request::signature,
            &quantum_edit_text_request::text);
    }

    quantum_edit_text_request();

    bool valid() const override;

    bool has_changes() const { return mask.load() != 0; }
    bool has_reserved() const { return has_mask(mask_reserved); }
    bool has_text() const { return has_mask(mask_text); }
    bool has_mentions() const { return has_mask(mask_mentions); }
    bool has_urgent() const { return has_mask(mask_urgent); }
    // One atomic step each, so that bits set from two threads are both kept.
    void set_reserved(bool value) { set_mask(mask_reserved, value); }
    void set_text(bool value) { set_mask(mask_text, value); }
    void set_mentions(bool value) { set_mask(mask_mentions, value); }
    void set_urgent(bool value) { set_mask(mask_urgent, value); }

    bool urgent() const { return has_flag(flag_urgent); }

private:
    bool has_mask(std::uint32_t bit) const { return (mask.load() & bit) != 0; }
    void set_mask(std::uint32_t bit, bool value);
};

} // namespace tav
