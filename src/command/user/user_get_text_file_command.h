// Reads the record of an attachment of the caller's own copy of a conversation; none when
// the row is not one of that text's in the conversation with the named user.
#pragma once

#include "command/command_frame.h"

namespace tav {

class user_get_text_file_request;
class user_get_text_file_response;

class user_get_text_file_command final
    : public command_frame<user_get_text_file_command, user_get_text_file_request, user_get_text_file_response>
{
public:
    static constexpr command_settings settings{};

    // 3 for another user's attachment (before the user is resolved); 14 for a hash of nobody.
    verdict check(context& call) const;
    void read(context& call) const;
};

} // namespace tav
