// Streams one file of one of the caller's notes from an offset: the answer carries the bytes
// that follow, then the stored file goes out in chunks of the asked size clamped to one
// frame, and only then is the next request read. An offset at or past the end answers 0
// with nothing to follow. 3 for another user's note (the admin flag does not pass that), 8
// for a file that is not one of the note's, 13 for a missing or empty stored file.
#pragma once

#include "command/command_frame.h"

#include <cstdint>
#include <string>

namespace tav {

class note_get_file_data_request;
class note_get_file_data_response;

struct note_download_state
{
    std::string hash;
    std::uint64_t size = 0;
};

class note_get_file_data_command final
    : public command_frame<note_get_file_data_command, note_get_file_data_request, note_get_file_data_response,
                           note_download_state>
{
public:
    static constexpr command_settings settings{};

    verdict check(context& call) const;
    void read(context& call) const;
};

} // namespace tav
