#include "command/server/server_add_role_command.h"

#include "command/command_frame.ipp"
#include "core/clock.h"
#include "core/permissions.h"
#include "db/table/role_table.h"
#include "message/server/server_add_role_request.h"
#include "message/server/server_fieldless_messages.h"

namespace tav {

verdict server_add_role_command::check(context& call) const
{
    const auto& request = *call.request;
    if (request.role_id != 0)
        return verdict::answer();
    if (!call.allowed(permissions::server_roles))
        return verdict::refuse(data_status::invalid_access);

    const auto first = role_find_by_nonce(&call.connection(), call.requester_id(), request.timestamp);
    if (first != 0) {
        call.response->role_id = first;
        return verdict::answer();
    }
    return verdict::proceed();
}

void server_add_role_command::apply(context& call, sql_connection& connection) const
{
    auto& request = *call.request;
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
