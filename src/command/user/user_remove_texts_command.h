// Removes the caller's whole copy of its conversation with another user, with the attachment
// and mention rows; with the both-sides flag the other user's copy goes too (its sent texts
// included), in the same transaction, but only when the caller had a copy to remove. After
// the commit the devices of each side that lost texts hear of it, and the stored files no
// row names any more are removed. No permission is needed: only the two copies are touched.
#pragma once

#include "command/command_frame.h"

#include <memory>
#include <string>
#include <vector>

namespace tav {

class user_remove_texts_request;
class user_remove_texts_response;

// The rows naming stored files of the removed copies, and whether the other side lost texts.
struct user_remove_texts_state
{
    std::vector<std::string> files;
    bool peer_removed = false;
};

class user_remove_texts_command final
    : public command_frame<user_remove_texts_command, user_remove_texts_request, user_remove_texts_response,
                           user_remove_texts_state>
{
public:
    static constexpr command_settings settings{.work = command_work::change, .transaction = true};

    // 14 for a hash of nobody.
    verdict check(context& call) const;
    void apply(context& call, sql_connection& connection) const;
    notice notify(context& call) const;
    void after(context& call) const;
};

} // namespace tav
