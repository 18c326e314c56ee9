// Reads the picture of one of the caller's notes, whole, in the answer: 0 with no bytes for
// a note without one or whose file is gone, 7 for a picture one frame cannot carry. The note
// must be the caller's own: the admin flag does not pass that.
#pragma once

#include "command/command_frame.h"

namespace tav {

class note_get_image_request;
class note_get_image_response;

class note_get_image_command final
    : public command_frame<note_get_image_command, note_get_image_request, note_get_image_response>
{
public:
    static constexpr command_settings settings{};

    verdict check(context& call) const;
    void read(context& call) const;
};

} // namespace tav
