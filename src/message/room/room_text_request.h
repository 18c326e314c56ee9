// A room request about a text posted in the room: the room base plus its id. Not valid without the
// room and the id; a leaf that does not need the id says so in its own `valid()`.
#pragma once

#include "message/room/room_request.h"

#include <cstdint>

namespace tav {

class room_text_request : public message_codec<room_text_request, room_request>
{
public:
    std::uint64_t text_id = 0;

    static constexpr auto wire()
    {
        return fields<room_text_request, room_request>(non_zero(&room_text_request::text_id));
    }

    explicit room_text_request(data_type type);
};

} // namespace tav
