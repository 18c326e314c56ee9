// Removes a file of the room; see room_removal.
#pragma once

#include "command/room/room_removal.h"
#include "db/table/room_file_table.h"

#include <cstdint>

namespace tav {

class room_remove_file_notify;
class room_remove_file_request;
class room_remove_file_response;

class room_remove_file_command final
    : public room_removal<room_remove_file_command, room_remove_file_request, room_remove_file_response,
                          room_remove_file_notify>
{
public:
    // Bound at compile time: the shared body reaches these three through the command type, with no
    // virtual call.
    static constexpr auto owner_id = room_file_get_owner_id;
    static constexpr auto digests = room_file_digests;
    static constexpr auto remove = room_file_remove;

    // Tells the shared body which request field holds the id; the folder command gives folder_id
    // in its place.
    static std::uint64_t object_id(const room_remove_file_request& request);
};

} // namespace tav
