// Reads the record of one folder of the room; an empty record for a folder of another room. Needs room access (the admin flag passes).
#pragma once

#include "command/command_frame.h"

namespace tav {

class room_get_folder_request;
class room_get_folder_response;

class room_get_folder_command final : public command_frame<room_get_folder_command, room_get_folder_request, room_get_folder_response>
{
public:
    static constexpr command_settings settings{};

    verdict check(context& call) const;
    void read(context& call) const;
};

} // namespace tav
