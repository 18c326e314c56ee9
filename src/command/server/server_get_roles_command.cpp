/*
 * Answers with the role list. The permission here refuses nobody: it only decides whether the
 * query is asked for every role or for the visible ones.
 */
#include "command/server/server_get_roles_command.h"

#include "command/command_frame.ipp"
#include "core/permissions.h"
#include "db/table/role_table.h"
#include "message/role_data.h"
#include "message/server/server_fieldless_messages.h"
#include "message/server/server_get_roles_response.h"

namespace tav {

void server_get_roles_command::read(context& call) const
{
    const bool all = call.allowed(permissions::server_roles);
    call.response->roles = role_get_all(&call.connection(), call.requester_id(), all);
}

template class command_frame<server_get_roles_command, server_get_roles_request, server_get_roles_response>;

} // namespace tav
