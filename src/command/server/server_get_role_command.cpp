/*
 * Looks up one role by the id in the request and puts the result in the answer as it comes, with
 * no check of the caller's rights beforehand.
 */
#include "command/server/server_get_role_command.h"

#include "command/command_frame.ipp"
#include "db/table/role_table.h"
#include "message/role_data.h"
#include "message/server/server_get_role_request.h"
#include "message/server/server_get_role_response.h"

namespace tav {

void server_get_role_command::read(context& call) const
{
    call.response->role = role_get(&call.connection(), call.request->role_id, call.requester_id());
}

template class command_frame<server_get_role_command, server_get_role_request, server_get_role_response>;

} // namespace tav
