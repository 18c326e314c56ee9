// Reads one text of the caller's own copy of its conversation with another user, with its
// attachments, mentions and quote. No permission is needed. A copy of another conversation
// answers 0 without a text.
#pragma once

#include "command/command_frame.h"

namespace tav {

class user_get_text_request;
class user_get_text_response;

class user_get_text_command final
    : public command_frame<user_get_text_command, user_get_text_request, user_get_text_response>
{
public:
    static constexpr command_settings settings{};

    // 3 for a text id the caller owns no copy of (before the user is resolved); 14 for a
    // hash of nobody.
    verdict check(context& call) const;
    void read(context& call) const;
};

} // namespace tav
