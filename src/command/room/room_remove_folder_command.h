// Removes a folder of the room with everything under it; see room_removal.
#pragma once

#include "command/room/room_removal.h"
#include "db/sql_name.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tav {

class room_remove_folder_notify;
class room_remove_folder_request;
class room_remove_folder_response;

class room_remove_folder_command final
    : public room_removal<room_remove_folder_command, room_remove_folder_request, room_remove_folder_response,
                          room_remove_folder_notify>
{
public:
    static constexpr sql_name table = "room_folder";

    static std::uint64_t object_id(const room_remove_folder_request& request);
    static std::vector<std::string> digests(sql_connection& connection, std::uint64_t id, std::uint64_t room_id);
};

} // namespace tav
