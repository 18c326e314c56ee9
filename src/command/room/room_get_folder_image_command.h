// Reads the stored picture of one folder of the room; empty for none, or for a folder of
// another room. A picture larger than one frame is refused with 7. Needs room access (the admin flag passes).
#pragma once

#include "command/command_frame.h"

namespace tav {

class room_get_folder_image_request;
class room_get_folder_image_response;

class room_get_folder_image_command final : public command_frame<room_get_folder_image_command, room_get_folder_image_request, room_get_folder_image_response>
{
public:
    static constexpr command_settings settings{};

    verdict check(context& call) const;
    void read(context& call) const;
};

} // namespace tav
