/*
 * Writes a role in two steps. The checks look for an earlier role under the request's nonce and
 * test the values; the change then looks again, counts the roles and inserts, since the same
 * request may have been written in between. The new id goes into the response and into the
 * request, which the notify shares, so the devices hear of the role with its id.
 */
#include "command/server/server_add_role_command.h"

#include "command/command_frame.ipp"
#include "command/record_bounds.h"
#include "command/repeat_post.h"
#include "command/server/role_checks.h"
#include "core/clock.h"
#include "core/permissions.h"
#include "db/table/role_table.h"
#include "message/server/server_add_role_request.h"
#include "message/server/server_fieldless_messages.h"

namespace tav {

namespace {

// The owner's role under the request's nonce, and whether it is this request's role.
earlier_post earlier_role(sql_connection& connection, const server_add_role_request& request, std::uint64_t owner)
{
    return role_find_by_nonce(&connection, request, owner).value_or(earlier_post{});
}

} // namespace

verdict server_add_role_command::check(context& call) const
{
    const auto& request = *call.request;
    if (request.role_id != 0)
        return verdict::answer();
    if (!call.allowed(permissions::server_roles))
        return verdict::refuse(data_status::invalid_access);

    // Comes before the value checks, so a repeat is answered from the role already stored,
    // whatever those checks would say of its values now.
    if (const auto earlier = earlier_role(call.connection(), request, call.requester_id()); earlier.id != 0)
        return repeat_verdict(earlier, call.response->role_id);
    if (const data_status past = check_role_writes(
            {.name = &request.name, .message_size = &request.message_size, .attachments = &request.attachments});
        past != data_status::none)
        return verdict::refuse(past);
    return verdict::proceed();
}

void server_add_role_command::apply(context& call, sql_connection& connection) const
{
    auto& request = *call.request;
    const earlier_post earlier = earlier_role(connection, request, call.requester_id());
    if (ends_change(call, repeat_in_change(earlier, call.response->role_id)))
        return;
    // Counted after the repeat is settled: with `max_roles` roles stored, a repeat still gets its
    // id while a new role is refused. With one role fewer the insert goes ahead.
    if (role_count(&connection) >= max_roles) {
        refuse_past_bound(call, *call.response, name);
        return;
    }
    const auto id =
        role_insert(&connection, request, call.requester_id(), static_cast<std::uint64_t>(system_milliseconds()));
    call.set_changed(id != 0);
    if (id == 0)
        return;
    request.role_id = id;
    call.response->role_id = id;
}

notice server_add_role_command::notify(context& call) const
{
    return notice::every_device(std::make_shared<server_add_role_notify>(call.request));
}

template class command_frame<server_add_role_command, server_add_role_request, server_add_role_response>;

} // namespace tav
