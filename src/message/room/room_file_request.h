// A room request about a stored file of the room's file tree: the room base plus its id. Not valid
// without the room and the id; a leaf that does not need the id says so in its own `valid()`.
#pragma once

#include "message/room/room_request.h"

#include <cstdint>

namespace tav {

class room_file_request : public message_codec<room_file_request, room_request>
{
public:
    std::uint64_t file_id = 0;

    static constexpr auto wire()
    {
        return fields<room_file_request, room_request>(non_zero(&room_file_request::file_id));
    }

    explicit room_file_request(data_type type);
};

} // namespace tav
