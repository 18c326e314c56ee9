/*
 * Fetches one text from the caller's side of a conversation, after proving ownership and resolving
 * the other user.
 */
#include "command/user/user_get_text_command.h"

#include "command/command_frame.ipp"
#include "command/user/user_target.h"
#include "command/user/user_text_checks.h"
#include "db/table/user_text_table.h"
#include "message/text_data.h"
#include "message/user/user_fieldless_messages.h"
#include "message/user/user_get_text_response.h"

namespace tav {

verdict user_get_text_command::check(context& call) const
{
    if (const auto refused = require_own_text(call, call.request->text_id); refused.refused())
        return refused;
    return resolve_user(call);
}

void user_get_text_command::read(context& call) const
{
    const auto& request = *call.request;
    // Ownership alone does not tie the text to the named user; passing both user ids does, and a
    // mismatch leaves the answer without a text.
    call.response->text = user_text_get(&call.connection(), request.text_id, call.requester_id(), request.user_id);
}

template class command_frame<user_get_text_command, user_get_text_request, user_get_text_response>;

} // namespace tav
