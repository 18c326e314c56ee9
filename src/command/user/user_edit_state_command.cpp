#include "command/user/user_edit_state_command.h"

#include "command/command_frame.ipp"
#include "command/user/user_target.h"
#include "db/table/user_state_table.h"
#include "message/user/user_edit_state_request.h"
#include "message/user/user_fieldless_messages.h"

namespace tav {

verdict user_edit_state_command::check(context& call) const
{
    return resolve_existing_user(call);
}

void user_edit_state_command::apply(context& call, sql_connection& connection) const
{
    const auto& request = *call.request;
    // A column the mask leaves out keeps its value in a stored row and is NULL in a new one.
    user_user_state_upsert(&connection, call.requester_id(), request.user_id,
                           request.has_last_read_id() ? std::optional(request.last_read_id) : std::nullopt,
                           request.has_muted() ? std::optional(request.muted()) : std::nullopt);
}

template class command_frame<user_edit_state_command, user_edit_state_request, user_edit_state_response>;

} // namespace tav
