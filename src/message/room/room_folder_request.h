// A room request about a folder of the room: the room base plus its id. Not valid without the room
// and the id; a leaf that does not need the id says so in its own `valid()`.
#pragma once

#include "message/room/room_request.h"

#include <cstdint>

namespace tav {

class room_folder_request : public message_codec<room_folder_request, room_request>
{
public:
    std::uint64_t folder_id = 0;

    static constexpr auto wire()
    {
        return fields<room_folder_request, room_request>(non_zero(&room_folder_request::folder_id));
    }

    explicit room_folder_request(data_type type);
};

} // namespace tav
