// Removes a folder of the room with everything under it; see room_removal.
#pragma once

#include "command/room/room_removal.h"
#include "db/table/room_file_table.h"

#include <cstdint>

namespace tav {

class room_remove_folder_notify;
class room_remove_folder_request;
class room_remove_folder_response;

class room_remove_folder_command final
    : public room_removal<room_remove_folder_command, room_remove_folder_request, room_remove_folder_response,
                          room_remove_folder_notify>
{
public:
    static constexpr auto owner_id = room_folder_get_owner_id;
    // Reads the whole tree, not the folder alone: the cascade takes the files underneath too, and
    // once their rows are gone nothing here could name their stored files.
    static constexpr auto digests = room_folder_tree_digests;
    static constexpr auto remove = room_folder_remove;

    // Gives folder_id, the id of the folder the removal is about.
    static std::uint64_t object_id(const room_remove_folder_request& request);
};

} // namespace tav
