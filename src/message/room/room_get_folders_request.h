// Lists the sub-folders of one folder of a room (type 4010): 16 by name with ids above `offset`,
// or all of them when flags bit 1 is set.
#pragma once

#include "message/room/room_request.h"

#include <cstdint>

namespace tav {

class room_get_folders_request final : public message_codec<room_get_folders_request, room_request>
{
public:
    // On the wire: never renumber.
    static constexpr data_type message_type = data_type::get_folders;
    static constexpr std::uint32_t flag_all = 0x2;

    // 0 is the top level of the room.
    std::uint64_t folder_id = 0;
    // An id cursor, not a row count.
    std::uint64_t offset = 0;

    static constexpr auto wire()
    {
        return fields<room_get_folders_request, room_request>(&room_get_folders_request::folder_id,
                                                              &room_get_folders_request::offset);
    }

    room_get_folders_request();
};

} // namespace tav
