// Asks for a page of a room's texts around `text_id` (type 4019): direction 1 the older, 2 the
// newer, 3 both with the text itself. Its `text_id` is a cursor of its own level, never required.
#pragma once

#include "message/room/room_request.h"

#include <cstdint>

namespace tav {

class room_get_texts_request final : public message_codec<room_get_texts_request, room_request>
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
        return fields<room_get_texts_request, room_request>(&room_get_texts_request::direction,
                                                            &room_get_texts_request::text_id);
    }

    room_get_texts_request();
};

} // namespace tav
