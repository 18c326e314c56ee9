// A room request about one user: the room base plus its id. Not valid without the room and the id;
// a leaf that does not need the id says so in its own `valid()`.
#pragma once

#include "message/room/room_request.h"

#include <cstdint>

namespace tav {

class room_user_request : public message_codec<room_user_request, room_request>
{
public:
    std::uint64_t user_id = 0;

    static constexpr auto wire()
    {
        return fields<room_user_request, room_request>(non_zero(&room_user_request::user_id));
    }

    explicit room_user_request(data_type type);
};

} // namespace tav
