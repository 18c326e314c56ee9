/*
 * Runs one of three user searches, chosen by the request's flags, and trims the matches to one
 * answer. The two searches that load roles are told whether the requester holds the server_roles
 * permission, which decides whose hidden roles are shown.
 */
#include "command/server/server_search_users_command.h"

#include "command/command_frame.ipp"
#include "command/frame_listing.h"
#include "core/permissions.h"
#include "db/table/user_table.h"
#include "db/table/user_with_roles_table.h"
#include "message/server/server_search_users_request.h"
#include "message/server/server_search_users_response.h"
#include "message/user/user_data.h"

namespace tav {

void server_search_users_command::read(context& call) const
{
    using r = server_search_users_request;
    const auto& request = *call.request;
    auto& connection = call.connection();
    const auto viewer = call.requester_id();

    // A reference into the response, so each branch and the final trim work on the same list.
    auto& users = call.response->users;
    // With both role bits set the top-role search wins.
    if (request.has_flag(r::flag_top_role))
        users = user_search_with_top_role(&connection, request.text, viewer, call.allowed(permissions::server_roles));
    else if (request.has_flag(r::flag_all_roles))
        users = user_search_with_roles(&connection, request.text, viewer, call.allowed(permissions::server_roles));
    else
        users = user_search(&connection, request.text, viewer);
    // Up to 128 users with their public keys (about 4.3 KB each) and roles need not fit one
    // frame.
    keep_what_fits(*call.response, users);
}

template class command_frame<server_search_users_command, server_search_users_request, server_search_users_response>;

} // namespace tav
