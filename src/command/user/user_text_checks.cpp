/*
 * Holds the ownership tests, the check of a new text and the two-sided notice that direct-text
 * commands share. Each lookup passes the requester's id to its query, so a command cannot ask on
 * behalf of another owner. Refusals come back as verdicts, which a command returns from its own
 * check.
 */
#include "command/user/user_text_checks.h"

#include "command/command_call.h"
#include "command/text_checks.h"
#include "core/permissions.h"
#include "message/data_notify.h"
#include "db/table/user_text_file_table.h"
#include "db/table/user_text_table.h"

namespace tav {

verdict require_own_text(command_call& call, std::uint64_t text_id)
{
    return verdict::require(user_text_is_owner(&call.connection(), text_id, call.requester_id()));
}

verdict require_own_text_file(command_call& call, std::uint64_t file_id)
{
    return verdict::require(user_text_file_is_owner(&call.connection(), file_id, call.requester_id()));
}

verdict check_direct_text(command_call& call, std::string_view text, std::string_view signature,
                          const std::vector<std::shared_ptr<mention_data>>& mentions, std::uint64_t files)
{
    // A caller without the right is refused here, before the text, signature or mentions are
    // looked at.
    if (const auto refused = verdict::require(call.allowed(permissions::direct_text)); refused.refused())
        return refused;
    const data_status checked = check_new_text(call, text, signature, files, mentions);
    return checked == data_status::none ? verdict::proceed() : verdict::refuse(checked);
}

std::string own_text_file_digest(command_call& call, std::uint64_t file_id, std::uint64_t text_id,
                                 std::uint64_t user_id, bool image)
{
    return user_text_file_hash(&call.connection(), file_id, call.requester_id(), text_id, user_id, image);
}

notice tell_both_sides(std::shared_ptr<data_notify> own, std::shared_ptr<data_notify> theirs, std::uint64_t user_id)
{
    auto told = notice::requester_devices(std::move(own));
    // With no second notify the follow-up stays unset, and only the caller's devices are told.
    if (theirs)
        told.then = [theirs = std::move(theirs), user_id] {
            // The lambda is not mutable, so the pointer is copied out and the capture stays
            // intact.
            return std::vector<notice>{notice::one_user(theirs, user_id)};
        };
    return told;
}

} // namespace tav
