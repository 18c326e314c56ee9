// Asks for a page of a quantum's texts beside `text_id` (type 4019): direction 1 the older, 2
// the newer, 3 both, never the text itself. Its `text_id` is a cursor of its own level, never
// required.
#pragma once

#include "message/quantum/quantum_request.h"

#include <cstdint>

namespace tav {

class quantum_get_texts_request final : public message_codec<quantum_get_texts_request, quantum_request>
{
public:
    // On the wire: never renumber.
    static constexpr data_type message_type = data_type::get_texts;
    static constexpr std::uint8_t older = 1;
    static constexpr std::uint8_t newer = 2;
    static constexpr std::uint8_t both = 3;

    // 1 older, 2 newer, 3 both; any other value lists nothing.
    std::uint8_t direction = 0;
    std::uint64_t text_id = 0;

    static constexpr auto wire()
    {
        return fields<quantum_get_texts_request, quantum_request>(
            &quantum_get_texts_request::direction,
            &quantum_get_texts_request::text_id);
    }

    quantum_get_texts_request();
};

} // namespace tav
