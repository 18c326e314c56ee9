// Lists the files and the sub-folders of one folder of a room (type 4026); flags bit 1 asks for
// every file instead of the first 16.
#pragma once

#include "message/room/room_request.h"

#include <cstdint>

namespace tav {

class room_get_files_folders_request final : public message_codec<room_get_files_folders_request, room_request>
{
public:
    // On the wire: never renumber.
    static constexpr data_type message_type = data_type::get_files_folders;
    static constexpr std::uint32_t flag_all = 0x2;

    // 0 is the top level of the room.
    std::uint64_t folder_id = 0;

    static constexpr auto wire()
    {
        return fields<room_get_files_folders_request, room_request>(&room_get_files_folders_request::folder_id);
    }

    room_get_files_folders_request();
};

} // namespace tav
