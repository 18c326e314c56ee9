/*
 * Resolves the named user to an id, then loads the profile and its roles in one table call.
 */
#include "command/user/user_get_command.h"

#include "command/command_frame.ipp"
#include "command/user/user_target.h"
#include "core/permissions.h"
#include "db/table/user_with_roles_table.h"
#include "message/user/user_data.h"
#include "message/user/user_fieldless_messages.h"
#include "message/user/user_get_response.h"

namespace tav {

verdict user_get_command::check(context& call) const
{
    return resolve_user(call);
}

void user_get_command::read(context& call) const
{
    // False still lets callers see all their own roles, because the query is also given the
    // requester's id.
    const bool all_roles = call.allowed(permissions::server_roles);
    call.response->user =
        user_get_with_roles(&call.connection(), call.request->user_id, call.requester_id(), all_roles);
}

template class command_frame<user_get_command, user_get_request, user_get_response>;

} // namespace tav
