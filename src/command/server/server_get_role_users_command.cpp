#include "command/server/server_get_role_users_command.h"

#include "command/command_frame.ipp"
#include "command/frame_listing.h"
#include "db/table/role_table.h"
#include "message/server/server_get_role_users_request.h"
#include "message/server/server_get_role_users_response.h"
#include "message/user/user_data.h"

namespace tav {

void server_get_role_users_command::read(context& call) const
{
    // Nothing bounds a role's holders: the front of the listing that fits one answer. Every
    // holder stays in reach through the paged user listing with roles.
    call.response->users = role_get_users(&call.connection(), call.request->role_id, call.requester_id());
    keep_what_fits(*call.response, call.response->users);
}

template class command_frame<server_get_role_users_command, server_get_role_users_request,
                             server_get_role_users_response>;

} // namespace tav
