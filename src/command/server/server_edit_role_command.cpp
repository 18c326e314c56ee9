#include "command/server/server_edit_role_command.h"

#include "command/command_frame.ipp"
#include "core/clock.h"
#include "db/sql_write.h"
#include "message/server/server_edit_role_request.h"
#include "message/server/server_fieldless_messages.h"

namespace tav {

void server_edit_role_command::apply(context& call, sql_connection& connection) const
{
    using r = server_edit_role_request;
    const auto& request = *call.request;
    sql_column_values columns;
    columns.reserve(12);
    columns.push_back({static_cast<std::uint64_t>(system_milliseconds()), "modified"});
    // A limit is written as sent: 0 here stores 0, unlike a creation.
    auto set = [&](std::uint32_t bit, sql_variant value, sql_name column) {
        if (request.has(bit))
            columns.push_back({std::move(value), column});
    };
    set(r::mask_color, request.color, "color");
    set(r::mask_name, std::string_view(request.name), "name");
    set(r::mask_permissions, request.permissions, "permissions");
    set(r::mask_rank, request.rank, "rank");
    set(r::mask_attachment_size, request.attachment_size, "attachment_size");
    set(r::mask_private_attachment_size, request.private_attachment_size, "private_attachment_size");
    set(r::mask_public_attachment_size, request.public_attachment_size, "public_attachment_size");
    set(r::mask_attachments, request.attachments, "attachments");
    set(r::mask_file_size, request.file_size, "file_size");
    set(r::mask_message_size, request.message_size, "message_size");
    set(r::mask_visible, request.visible(), "visible");

    call.set_changed(sql_update_where(&connection, "role", columns, {request.role_id, "id"}) > 0);
}

notice server_edit_role_command::notify(context& call) const
{
    return notice::every_device(std::make_shared<server_edit_role_notify>(call.request));
}

template class command_frame<server_edit_role_command, server_edit_role_request, server_edit_role_response>;

} // namespace tav
