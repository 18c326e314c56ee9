// Posts a text to a quantum conversation (type 1008); `files` attachments follow as
// `quantum_add_text_file_request` frames. `text_id` stays 0. Flags bit 1 marks the text
// urgent. A null mention entry is read and counted; the command refuses it.
#pragma once

#include "message/quantum/quantum_text_request.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace tav {

class mention_data;

class quantum_add_text_request final : public message_codec<quantum_add_text_request, quantum_text_request>
{
public:
    // On the wire: never renumber.
    static constexpr data_type message_type = data_type::add_text;

    // Bit 1 of the flag word: the text is urgent.
    static constexpr std::uint32_t flag_urgent = 0x2;

    // The number of attachment frames that follow.
    std::uint32_t files = 0;
    // At most 32.
    std::vector<std::shared_ptr<mention_data>> mentions;
    // A text of the same quantum; 0 for none.
    std::uint64_t quoted_id = 0;
    // Opaque bytes that travel with the text.
    std::string signature;
    std::string text;

    static constexpr auto wire()
    {
        return fields<quantum_add_text_request, quantum_text_request>(
            &quantum_add_text_request::files, count_at_most(&quantum_add_text_request::mentions, 32),
            &quantum_add_text_request::quoted_id, &quantum_add_text_request::signature,
            &quantum_add_text_request::text);
    }

    quantum_add_text_request();

    bool valid() const override;

    bool urgent() const { return has_flag(flag_urgent); }
};

} // namespace tav
