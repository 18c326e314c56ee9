/*
 * Fetches the record of one attachment, first checking that the caller owns it and then resolving
 * the other user.
 */
#include "command/user/user_get_text_file_command.h"

#include "command/command_frame.ipp"
#include "command/user/user_target.h"
#include "command/user/user_text_checks.h"
#include "db/table/user_text_file_table.h"
#include "message/file_data.h"
#include "message/user/user_fieldless_messages.h"
#include "message/user/user_get_text_file_response.h"

namespace tav {

verdict user_get_text_file_command::check(context& call) const
{
    if (const auto refused = require_own_text_file(call, call.request->file_id); refused.refused())
        return refused;
    return resolve_user(call);
}

void user_get_text_file_command::read(context& call) const
{
    const auto& request = *call.request;
    // The check covers the file id only. The query also matches the text and both users, so a
    // caller's own file asked for under a different text yields no record.
    call.response->file = user_text_file_get(&call.connection(), request.file_id, request.text_id,
                                             call.requester_id(), request.user_id);
}

template class command_frame<user_get_text_file_command, user_get_text_file_request, user_get_text_file_response>;

} // namespace tav
