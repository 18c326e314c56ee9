// The sender changes a direct text it sent: the text with its signature (mask bit 2), the
// mentions (bit 0) and the urgent flag (bit 3), and always the modified time, on both copies
// in one transaction. When the receiver removed its copy, only the sender's changes. After
// the commit the sender's devices hear of it, and the receiver's when its copy changed.
#pragma once

#include "command/command_frame.h"

#include <cstdint>

namespace tav {

class user_edit_text_request;
class user_edit_text_response;

struct user_edit_text_state
{
    // The receiver's copy, when the edit reached it.
    std::uint64_t peer_text_id = 0;
};

class user_edit_text_command final
    : public command_frame<user_edit_text_command, user_edit_text_request, user_edit_text_response,
                           user_edit_text_state>
{
public:
    static constexpr command_settings settings{.work = command_work::change, .transaction = true};

    // In order: 3 for another user's copy, 3 without permission bit 2 or the admin flag, 7,
    // 12, 9 for a null mention, 14 for a hash of nobody, 8 for a copy of another
    // conversation, 9 for a received text. The limit and signature apply whatever the mask.
    verdict check(context& call) const;
    void apply(context& call, sql_connection& connection) const;
    notice notify(context& call) const;
};

} // namespace tav
