#include "command/user/user_edit_state_command.h"

#include "command/command_frame.ipp"
#include "command/user/user_target.h"
#include "db/sql_write.h"
#include "message/user/user_edit_state_request.h"
#include "message/user/user_fieldless_messages.h"

namespace tav {

verdict user_edit_state_command::check(context& call) const
{
    return resolve_user(call);
}

void user_edit_state_command::apply(context& call, sql_connection& connection) const
{
    const auto& request = *call.request;
    // A column the mask leaves out keeps its value in a stored row and is NULL in a new one.
    sql_column_values values = {{call.requester_id(), "owner_id"}, {request.user_id, "user_id"}};
    if (request.has_last_read_id())
        values.push_back({request.last_read_id != 0 ? sql_variant(request.last_read_id) : sql_variant(nullptr),
                          "last_read_id"});
    if (request.has_muted())
        values.push_back({request.muted(), "muted"});
    sql_upsert(&connection, "user_user_state", values);
}

template class command_frame<user_edit_state_command, user_edit_state_request, user_edit_state_response>;

} // namespace tav
