// Removes one text of the caller's own copy of a conversation, with its attachment and
// mention rows; texts quoting it lose their quote (quote_removed). With the both-sides flag
// and a text the caller sent, the receiver's copy goes too, in the same transaction. After
// the commit the devices of each side that lost a copy hear of it, and the stored files no
// row names any more are removed.
#pragma once

#include "command/command_frame.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace tav {

class user_remove_text_request;
class user_remove_text_response;

// The rows naming stored files of the removed copies, and the other side's removed copy.
struct user_remove_text_state
{
    std::vector<std::string> files;
    std::uint64_t peer_text_id = 0;
};

class user_remove_text_command final
    : public command_frame<user_remove_text_command, user_remove_text_request, user_remove_text_response,
                           user_remove_text_state>
{
public:
    static constexpr command_settings settings{.work = command_work::change, .transaction = true};

    // 3 for a text id the caller owns no copy of (before the user is resolved); 14 for a
    // hash of nobody; 8 for a copy of another conversation.
    verdict check(context& call) const;
    void apply(context& call, sql_connection& connection) const;
    notice notify(context& call) const;
    void after(context& call) const;
};

} // namespace tav
