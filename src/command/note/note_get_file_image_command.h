// Reads the preview of one file of one of the caller's notes, whole, in the answer: found by
// the file and its note together, so another note's file gives no bytes (status 0), as does a
// file without a preview or whose preview is gone. The note must be the caller's own: the
// admin flag does not pass that.
#pragma once

#include "command/command_frame.h"

namespace tav {

class note_get_file_image_request;
class note_get_file_image_response;

class note_get_file_image_command final
    : public command_frame<note_get_file_image_command, note_get_file_image_request, note_get_file_image_response>
{
public:
    static constexpr command_settings settings{};

    verdict check(context& call) const;
    void read(context& call) const;
};

} // namespace tav
