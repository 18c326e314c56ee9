/*
 * Edits a sent direct text, which is stored as two linked rows, one owned by the sender and one by
 * the receiver. The check proves that the caller owns the row and sent it to the named user; apply
 * then writes one change to both rows, and notify tells the devices of those whose row changed.
 * The id of the receiver's row passes from apply to notify in the call's state.
 */
#include "command/user/user_edit_text_command.h"

#include "command/command_frame.ipp"
#include "command/user/user_target.h"
#include "command/user/user_text_checks.h"
#include "core/clock.h"
#include "db/table/user_text_file_table.h"
#include "db/table/user_text_table.h"
#include "message/user/user_edit_text_request.h"
#include "message/user/user_fieldless_messages.h"

namespace tav {

verdict user_edit_text_command::check(context& call) const
{
    auto& request = *call.request;
    if (const auto refused = require_own_text(call, request.text_id); refused.refused())
        return refused;
    if (const auto refused = check_direct_text(call, request.text, request.signature, request.mentions);
        refused.refused())
        return refused;
    // Must come before the lookup below, which needs the peer's user_id even when the request
    // named it by hash.
    if (const auto found = resolve_user(call); found.refused())
        return found;
    // Three outcomes: no value when the row is not in the conversation with this user (8), false
    // when the caller received the text (9), true when it sent it.
    const auto sent = user_text_is_sent(&call.connection(), request.text_id, call.requester_id(), request.user_id);
    if (!sent)
        return verdict::refuse(data_status::invalid_object);
    if (!*sent)
        return verdict::refuse(data_status::invalid_request);
    return verdict::proceed();
}

void user_edit_text_command::apply(context& call, sql_connection& connection) const
{
    const auto& request = *call.request;
    // Read in the change's transaction: the copy and its link as they are now.
    const auto own = user_text_get_link(&connection, request.text_id);
    // The row can be gone since the check; nothing is written then and the call counts as no
    // change.
    if (!own) {
        call.set_changed(false);
        return;
    }
    // One object serves both rows, so they get the same stamp; the ciphered flag is kept from the
    // stored row, not taken from the request.
    const text_change change{.modified = static_cast<std::uint64_t>(system_milliseconds()),
                                  .replace_text = request.has_text(),
                                  .blob = own->ciphered,
                                  .set_urgent = request.has_urgent(),
                                  .urgent = request.urgent(),
                                  .text = request.text,
                                  .signature = request.signature};
    user_text_update(&connection, request.text_id, change);
    if (request.has_mentions())
        user_text_mention_replace_all(&connection, request.text_id, call.requester_id(), request.mentions);
    const std::uint64_t peer_text_id = own->partner_id;
    // An id of 0 means no linked row, and 0 updated rows means it is gone; either way peer_text_id
    // stays 0 and only the sender is told.
    if (peer_text_id == 0 || user_text_update(&connection, peer_text_id, change) == 0)
        return;
    // The receiver owns this row, so its mentions are filed under request.user_id, not under the
    // caller.
    if (request.has_mentions())
        user_text_mention_replace_all(&connection, peer_text_id, request.user_id, request.mentions);
    call.state.peer_text_id = peer_text_id;
}

notice user_edit_text_command::notify(context& call) const
{
    return tell_both_copies<user_edit_text_notify>(call.request, call.state.peer_text_id);
}

template class command_frame<user_edit_text_command, user_edit_text_request, user_edit_text_response,
                             user_edit_text_state>;

} // namespace tav
