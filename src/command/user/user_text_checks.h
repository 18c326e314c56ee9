// What the direct-text commands share. A direct text lives as two copies, one per
// participant (owner_id whose copy, user_id the other one), and a user acts only on its own
// copies and their attachment rows: that ownership is tested before the other user is
// resolved, and no role or admin flag stands in for it. Called from a command's `check` or
// `read` on the lease of `execute`; what the queries throw (sql_exception) the frame turns
// into status 2.
#pragma once

#include "command/command_frame.h"
#include "message/data_status.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tav {

class command_call;
class data_notify;
class mention_data;


// 3 unless the caller owns the copy (an id that names no copy included).
verdict require_own_text(command_call& call, std::uint64_t text_id);
// 3 unless the caller owns the attachment row.
verdict require_own_text_file(command_call& call, std::uint64_t file_id);
// The role-or-admin guard, then the length limit, the signature over the text and the
// mention list, in that order; `files` attachments are also counted against the limit.
verdict check_direct_text(command_call& call, std::string_view text, std::string_view signature,
                          const std::vector<std::shared_ptr<mention_data>>& mentions, std::uint64_t files = 0);
// The digest of the file (or, with `image`, of its preview) that the caller's attachment row
// of that text in its conversation with `user_id` names; empty when no such row or no digest.
std::string own_text_file_digest(command_call& call, std::uint64_t file_id, std::uint64_t text_id,
                                 std::uint64_t user_id, bool image);

// The caller's devices hear `own`; then, when `theirs` is given, the other participant's
// devices hear it, from the same fan-out task.
notice tell_both_sides(std::shared_ptr<data_notify> own, std::shared_ptr<data_notify> theirs, std::uint64_t user_id);
// The same for a change of one text: both notifies built from the request, the other
// participant's naming its own copy; nobody else hears when that copy was not reached (0).
template <class Notify, class Request>
notice tell_both_copies(const std::shared_ptr<Request>& request, std::uint64_t peer_text_id)
{
    std::shared_ptr<Notify> theirs;
    if (peer_text_id != 0) {
        theirs = std::make_shared<Notify>(request);
        theirs->text_id = peer_text_id;
    }
    return tell_both_sides(std::make_shared<Notify>(request), std::move(theirs), request->user_id);
}

} // namespace tav
