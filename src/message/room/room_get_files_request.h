// Lists the files of one folder of a room (type 4007): a page of 16 by name from row `offset`, or
// all of them when flags bit 1 is set.
#pragma once

#include "message/room/room_request.h"

#include <cstdint>

namespace tav {

class room_get_files_request final : public message_codec<room_get_files_request, room_request>
{
public:
    // On the wire: never renumber.
    static constexpr data_type message_type = data_type::get_files;
    static constexpr std::uint32_t flag_all = 0x2;

    // 0 is the top level of the room.
    std::uint64_t folder_id = 0;
    // Rows to skip.
    std::uint64_t offset = 0;

    static constexpr auto wire()
    {
        return fields<room_get_files_request, room_request>(&room_get_files_request::folder_id,
                                                            &room_get_files_request::offset);
    }

    room_get_files_request();
};

} // namespace tav
