#include "command/room/room_add_file_command.h"

#include "command/attachment_exchange.ipp"
#include "command/command_frame.ipp"
#include "command/room/room_command.h"
#include "command/room/room_file_checks.h"
#include "core/clock.h"
#include "core/permissions.h"
#include "db/sql_read.h"
#include "db/sql_write.h"
#include "message/room/room_add_file_notify.h"
#include "message/room/room_add_file_request.h"
#include "message/room/room_add_file_response.h"
#include "message/room/room_edit_file_notify.h"
#include "db/table/room_file_table.h"
#include "server/stored_file.h"
#include "server/user_component.h"

namespace tav {

namespace {

// The folder's condition: NULL at the top level.
sql_column_value folder_term(std::uint64_t folder_id)
{
    return folder_id != 0 ? sql_column_value{folder_id, "folder_id"} : sql_column_value{nullptr, "folder_id"};
}

} // namespace

verdict room_add_file_command::check(context& call) const
{
    const auto& request = *call.request;
    auto& response = *call.response;
    // A file the client already knows the id of is not uploaded again.
    if (request.file_id != 0)
        return verdict::answer();
    if (!room_visible(call, request.room_id, request.channel_id) || !call.allowed(permissions::room_file_write))
        return verdict::refuse(data_status::invalid_access);
    if (const auto placed = placement(call, true, request.name, true, request.folder_id, request.room_id);
        placed != data_status::none)
        return verdict::refuse(placed);
    // The file this name holds in this folder. With the request's content it is the file asked
    // for: a repeat of a request whose answer was lost finds its own row here, whatever changed
    // since; its timestamp alone (the row's nonce) names no file, as it may have been reused
    // for another name or folder.
    auto& connection = call.connection();
    const auto named = sql_select_row_where_all(&connection, "room_file", "id,hash,owner_id",
                                                {folder_term(request.folder_id),
                                                 {request.room_id, "room_id"},
                                                 {sql_variant(request.name, request.has_social_id()), "name"}});
    if (named && named->get_string("hash") == request.hash) {
        response.file_id = named->get_uint64("id");
        return verdict::answer();
    }
    if (!call.is_admin()) {
        const std::uint64_t limit = call.requester().file_size();
        if (limit != 0 && request.upload_size > limit + exchange::limit_slack_bytes)
            return verdict::refuse(data_status::invalid_limit);
    }
    if (!named)
        return verdict::proceed();
    if (!may_change_owned(call, named->get_uint64("owner_id")))
        return verdict::refuse(data_status::invalid_access);
    call.state.replaced = named->get_uint64("id");
    return verdict::proceed();
}

void room_add_file_command::apply(context& call, sql_connection& connection) const
{
    auto& request = *call.request;
    auto& response = *call.response;
    const auto now = static_cast<std::uint64_t>(system_milliseconds());
    // A preview is recorded only with its bytes, which the exchange stored.
    const bool image = !request.image.empty();
    const auto image_value = [image](const sql_variant& value) { return image ? value : sql_variant(nullptr); };
    const sql_variant social = request.has_social_id() ? sql_variant(request.social_id) : sql_variant(nullptr);
    sql_column_values columns = {{request.animation(), "animation"},
                                 {now, "created"},
                                 {sql_variant(request.hash, true), "hash"},
                                 {request.height, "height"},
                                 {call.requester_id(), "owner_id"},
                                 {request.size, "size"},
                                 {request.width, "width"},
                                 {image_value(sql_variant(request.image_hash, true)), "image_hash"},
                                 {image_value(request.image_height), "image_height"},
                                 {image_value(request.image_size), "image_size"},
                                 {image_value(request.image_width), "image_width"},
                                 {social, "social_id"}};
    if (call.state.replaced != 0) {
        // Read beside the write: the content the row named until now.
        call.state.replaced_digests = room_file_digests(&connection, call.state.replaced, request.room_id);
        columns.push_back({now, "modified"});
        const int changed = sql_update_where_all(&connection, "room_file", columns,
                                                 {{call.state.replaced, "id"}, {request.room_id, "room_id"}});
        // Removed while its replacement was uploaded.
        if (changed == 0) {
            response.status = static_cast<std::uint8_t>(data_status::invalid_sql);
            call.set_changed(false);
            return;
        }
        request.file_id = call.state.replaced;
        response.file_id = call.state.replaced;
        return;
    }
    // NULL values are written into an INSERT's text as well; leave the absent ones out.
    std::erase_if(columns, [](const sql_column_value& column) { return column.value.is_null(); });
    columns.push_back({sql_variant(request.name, request.has_social_id()), "name"});
    columns.push_back({request.timestamp, "nonce"});
    columns.push_back({request.room_id, "room_id"});
    if (request.folder_id != 0)
        columns.push_back({request.folder_id, "folder_id"});
    const std::uint64_t id = sql_insert(&connection, "room_file", columns);
    request.file_id = id;
    response.file_id = id;
    call.set_changed(id != 0);
}

notice room_add_file_command::notify(context& call) const
{
    const auto& request = *call.request;
    if (call.state.replaced == 0)
        return room_notice(std::make_shared<room_add_file_notify>(call.request), request.room_id);
    auto edited = std::make_shared<room_edit_file_notify>();
    edited->channel_id = request.channel_id;
    edited->room_id = request.room_id;
    edited->file_id = request.file_id;
    return room_notice(std::move(edited), request.room_id);
}

void room_add_file_command::after(context& call) const
{
    if (!call.changed())
        return;
    for (const auto& digest : call.state.replaced_digests)
        remove_stored_file(digest);
}

template class command_frame<room_add_file_command, room_add_file_request, room_add_file_response,
                             room_add_file_state>;

} // namespace tav
