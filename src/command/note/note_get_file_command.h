// Reads the record of one file of one of the caller's notes: none (status 0) when the file
// is not one of that note's. The note must be the caller's own: the admin flag does not pass
// that.
#pragma once

#include "command/command_frame.h"

namespace tav {

class note_get_file_request;
class note_get_file_response;

class note_get_file_command final
    : public command_frame<note_get_file_command, note_get_file_request, note_get_file_response>
{
public:
    static constexpr command_settings settings{};

    verdict check(context& call) const;
    void read(context& call) const;
};

} // namespace tav
