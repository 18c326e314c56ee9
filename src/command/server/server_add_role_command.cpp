#include "command/server/server_add_role_command.h"

#include "command/command_frame.ipp"
#include "core/clock.h"
#include "core/permissions.h"
#include "db/sql_read.h"
#include "db/sql_write.h"
#include "message/server/server_add_role_notify.h"
#include "message/server/server_add_role_request.h"
#include "message/server/server_add_role_response.h"

namespace tav {

verdict server_add_role_command::check(context& call) const
{
    const auto& request = *call.request;
    if (request.role_id != 0)
        return verdict::answer();
    if (!call.allowed(permissions::server_roles))
        return verdict::refuse(data_status::invalid_access);

    const auto first = select_uint64(&call.connection(), "role", "id",
                                     {{call.requester_id(), "owner_id"}, {request.timestamp, "nonce"}});
    if (first != 0) {
        call.response->role_id = first;
        return verdict::answer();
    }
    return verdict::proceed();
}

void server_add_role_command::apply(context& call, sql_connection& connection) const
{
    auto& request = *call.request;
    const auto now = static_cast<std::uint64_t>(system_milliseconds());
    sql_column_values columns;
    columns.reserve(14);
    columns.push_back({request.color, "color"});
    columns.push_back({now, "created"});
    columns.push_back({std::string_view(request.name), "name"});
    columns.push_back({request.timestamp, "nonce"});
    columns.push_back({call.requester_id(), "owner_id"});
    columns.push_back({request.permissions, "permissions"});
    columns.push_back({request.rank, "rank"});
    columns.push_back({request.visible(), "visible"});
    // A limit of 0 means none: the column stays NULL.
    auto limit = [&columns](auto value, sql_name column) {
        if (value != 0)
            columns.push_back({value, column});
    };
    limit(request.attachment_size, "attachment_size");
    limit(request.private_attachment_size, "private_attachment_size");
    limit(request.public_attachment_size, "public_attachment_size");
    limit(request.attachments, "attachments");
    limit(request.file_size, "file_size");
    limit(request.message_size, "message_size");

    const auto id = sql_insert(&connection, "role", columns);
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
