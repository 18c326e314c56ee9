// Searches the content of a room's texts for `text`.
#pragma once

#include "message/room/room_request.h"

#include <cstdint>
#include <string>

namespace tav {

class room_search_texts_request final : public message_codec<room_search_texts_request, room_request>
{
public:
    // On the wire: never renumber.
    static constexpr data_type message_type = data_type::search_texts;

    // Matched as a substring; never empty.
    std::string text;

    static constexpr auto wire()
    {
        return fields<room_search_texts_request, room_request>(not_empty(&room_search_texts_request::text));
    }

    room_search_texts_request();
};

} // namespace tav
