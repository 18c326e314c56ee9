// Reads a page of the caller's own copy of its conversation with another user: direction 1
// the 16 texts older than the anchor (newest first), 2 the 16 newer (oldest first), 3 both
// around it with the anchor itself (oldest first); texts at an end of the conversation carry
// `last`. Any other direction lists nothing. No permission is needed.
#pragma once

#include "command/command_frame.h"

namespace tav {

class user_get_texts_request;
class user_get_texts_response;

class user_get_texts_command final
    : public command_frame<user_get_texts_command, user_get_texts_request, user_get_texts_response>
{
public:
    static constexpr command_settings settings{};

    // 14 for a hash of nobody.
    verdict check(context& call) const;
    void read(context& call) const;
};

} // namespace tav
