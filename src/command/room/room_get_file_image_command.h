// Reads the stored preview of one file of the room; empty for none, or for a file of another
// room. A preview larger than one frame is refused with 7. Needs room access (the admin flag passes).
#pragma once

#include "command/command_frame.h"

namespace tav {

class room_get_file_image_request;
class room_get_file_image_response;

class room_get_file_image_command final : public command_frame<room_get_file_image_command, room_get_file_image_request, room_get_file_image_response>
{
public:
    static constexpr command_settings settings{};

    verdict check(context& call) const;
    void read(context& call) const;
};

} // namespace tav
