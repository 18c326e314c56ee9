// Reads the preview image of one attachment of a text of the room, whole: empty when it has
// none or the file is missing, 7 when it is larger than one frame carries. Needs room access
// (the admin flag passes).
#pragma once

#include "command/command_frame.h"

namespace tav {

class room_get_text_file_image_request;
class room_get_text_file_image_response;

class room_get_text_file_image_command final
    : public command_frame<room_get_text_file_image_command, room_get_text_file_image_request,
                           room_get_text_file_image_response>
{
public:
    static constexpr command_settings settings{};

    verdict check(context& call) const;
    void read(context& call) const;
};

} // namespace tav
