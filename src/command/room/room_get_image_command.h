// The bytes of a room's picture, read whole from the content store. Needs access to the room
// (or the admin flag). No picture, or a missing file, answers empty bytes; a file larger
// than one answer carries is refused with 7, one that cannot be read with 2.
#pragma once

#include "command/room/room_command.h"

namespace tav {

class room_get_image_request;
class room_get_image_response;

class room_get_image_command final
    : public command_frame<room_get_image_command, room_get_image_request, room_get_image_response>
{
public:
    static constexpr command_settings settings{};

    verdict check(context& call) const;
};

} // namespace tav
