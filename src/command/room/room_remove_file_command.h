// Removes a file of the room; see room_removal.
#pragma once

#include "command/room/room_removal.h"
#include "db/sql_name.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tav {

class room_remove_file_notify;
class room_remove_file_request;
class room_remove_file_response;

class room_remove_file_command final
    : public room_removal<room_remove_file_command, room_remove_file_request, room_remove_file_response,
                          room_remove_file_notify>
{
public:
    static constexpr sql_name table = "room_file";

    static std::uint64_t object_id(const room_remove_file_request& request);
    static std::vector<std::string> digests(sql_connection& connection, std::uint64_t id, std::uint64_t room_id);
};

} // namespace tav
