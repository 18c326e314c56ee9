// Streams an attachment of the caller's own copy of a conversation from an offset: the
// answer carries the bytes that follow, then the stored file goes out in chunks of the asked
// size clamped to one frame, and only then is the next request read.
#pragma once

#include "command/command_frame.h"
#include "command/download_stream.h"

namespace tav {

class user_get_text_file_data_request;
class user_get_text_file_data_response;

struct user_download_state
{
    download_plan plan;
};

class user_get_text_file_data_command final
    : public command_frame<user_get_text_file_data_command, user_get_text_file_data_request,
                           user_get_text_file_data_response, user_download_state>
{
public:
    static constexpr command_settings settings{};

    // 3 for another user's attachment (before the user is resolved); 14 for a hash of
    // nobody; 8 when the row is not that text's in the conversation or names no file; 13 for
    // a missing or empty file or an offset at or past its end.
    verdict check(context& call) const;
    void read(context& call) const;
};

} // namespace tav
