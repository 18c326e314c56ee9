// Reads one of the caller's notes with the records of its files, or its picture's bytes. The
// note must be the caller's own: the admin flag does not pass that. A picture whose file is
// gone answers 0 with no bytes.
#pragma once

#include "command/command_frame.h"

namespace tav {

class note_get_request;
class note_get_response;

class note_get_command final : public command_frame<note_get_command, note_get_request, note_get_response>
{
public:
    static constexpr command_settings settings{};

    verdict check(context& call) const;
    void read(context& call) const;
};

} // namespace tav
