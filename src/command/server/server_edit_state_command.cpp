/*
 * Stores the muted mark the request carries under the caller's own id, taken from the call and not
 * from the request, so a caller cannot name another user's mark.
 */
#include "command/server/server_edit_state_command.h"

#include "command/command_frame.ipp"
#include "db/table/user_state_table.h"
#include "message/server/server_edit_state_request.h"
#include "message/server/server_fieldless_messages.h"

namespace tav {

void server_edit_state_command::apply(context& call, sql_connection& connection) const
{
    user_server_state_upsert_muted(&connection, call.requester_id(), call.request->muted());
}

template class command_frame<server_edit_state_command, server_edit_state_request, server_edit_state_response>;

} // namespace tav
