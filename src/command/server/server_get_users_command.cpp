/*
 * Answers one page of users through one of four queries, chosen by the request's flag bits. Each
 * query gets the requester's id, and the two that load roles also learn whether the requester may
 * see all of them. The recent mode alone takes no offset and trims its result.
 */
#include "command/server/server_get_users_command.h"

#include "command/command_frame.ipp"
#include "command/frame_listing.h"
#include "core/permissions.h"
#include "db/table/user_table.h"
#include "db/table/user_with_roles_table.h"
#include "message/server/server_get_users_request.h"
#include "message/server/server_get_users_response.h"
#include "message/user/user_data.h"

namespace tav {

void server_get_users_command::read(context& call) const
{
    using r = server_get_users_request;
    const auto& request = *call.request;
    auto& response = *call.response;
    auto& connection = call.connection();
    const auto viewer = call.requester_id();

    // The order decides between combined flags: a request with both role bits set gets the
    // top-role page.
    if (request.has_flag(r::flag_top_role)) {
        const bool all = call.allowed(permissions::server_roles);
        auto users = user_get_page_with_top_role(&connection, request.offset, viewer, all);
        // Counted for the first page only: a request with offset 16 leaves total untouched, so the
        // number has to be kept from offset 0.
        if (request.offset == 0)
            response.total = user_count_active(&connection);
        response.users = std::move(users);
    } else if (request.has_flag(r::flag_all_roles)) {
        const bool all = call.allowed(permissions::server_roles);
        response.users = user_get_page_with_roles(&connection, request.offset, viewer, all);
    } else if (request.has_flag(r::flag_recent)) {
        // A day of users' public keys outgrows one frame long before 256 of them.
        response.users = user_get_recent(&connection, viewer);
        keep_what_fits(response, response.users);
    } else {
        response.users = user_get_page(&connection, request.offset, viewer);
    }
}

template class command_frame<server_get_users_command, server_get_users_request, server_get_users_response>;

} // namespace tav
