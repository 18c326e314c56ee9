#include "command/server/server_get_role_users_command.h"

#include "command/command_frame.ipp"
#include "db/table/role_table.h"
#include "message/server/server_get_role_users_request.h"
#include "message/server/server_get_role_users_response.h"
#include "message/user/user_data.h"

namespace tav {

void server_get_role_users_command::read(context& call) const
{
    call.response->users = role_get_users(&call.connection(), call.request->role_id, call.requester_id());
}

template class command_frame<server_get_role_users_command, server_get_role_users_request,
                             server_get_role_users_response>;

} // namespace tav
