#include "command/room/room_add_folder_command.h"

#include "command/command_frame.ipp"
#include "command/room/room_command.h"
#include "command/room/room_file_checks.h"
#include "core/clock.h"
#include "core/permissions.h"
#include "db/sql_read.h"
#include "db/sql_write.h"
#include "message/room/room_add_folder_notify.h"
#include "message/room/room_add_folder_request.h"
#include "message/room/room_add_folder_response.h"

namespace tav {

verdict room_add_folder_command::check(context& call) const
{
    auto& request = *call.request;
    auto& response = *call.response;
    if (request.folder_id != 0)
        return verdict::answer();
    if (!room_visible(call, request.room_id, request.channel_id) || !call.allowed(permissions::room_file_write))
        return verdict::refuse(data_status::invalid_access);
    if (const auto placed = placement(call, true, request.name, true, request.parent_id, request.room_id);
        placed != data_status::none)
        return verdict::refuse(placed);
    auto& connection = call.connection();
    const sql_column_value parent =
        request.parent_id != 0 ? sql_column_value{request.parent_id, "folder_id"} : sql_column_value{nullptr, "folder_id"};
    // A repeat of a request whose answer was lost finds its folder by its name under its
    // parent; its timestamp alone (the row's nonce) names no folder, as it may have been
    // reused for another name.
    const std::uint64_t found = select_uint64(&connection, "room_folder", "id",
                                              {parent, {request.room_id, "room_id"},
                                               {sql_variant(request.name, request.has_social_id()), "name"}});
    if (found != 0) {
        response.folder_id = found;
        return verdict::answer();
    }
    if (const auto stored = store_picture(call, request.image, request.image_hash, call.state.picture);
        stored != data_status::none)
        return verdict::refuse(stored);
    return verdict::proceed();
}

void room_add_folder_command::apply(context& call, sql_connection& connection) const
{
    auto& request = *call.request;
    sql_column_values columns = {{static_cast<std::uint64_t>(system_milliseconds()), "created"},
                                 {sql_variant(request.name, request.has_social_id()), "name"},
                                 {request.timestamp, "nonce"},
                                 {call.requester_id(), "owner_id"},
                                 {request.room_id, "room_id"}};
    if (request.parent_id != 0)
        columns.push_back({request.parent_id, "folder_id"});
    if (request.has_social_id())
        columns.push_back({request.social_id, "social_id"});
    // A picture is recorded only with its bytes, which the checks stored.
    if (!request.image.empty()) {
        columns.push_back({sql_variant(request.image_hash, true), "image_hash"});
        columns.push_back({request.image_height, "image_height"});
        columns.push_back({request.image_size, "image_size"});
        columns.push_back({request.image_width, "image_width"});
    }
    const std::uint64_t id = sql_insert(&connection, "room_folder", columns);
    request.folder_id = id;
    call.response->folder_id = id;
    call.set_changed(id != 0);
}

notice room_add_folder_command::notify(context& call) const
{
    return room_notice(std::make_shared<room_add_folder_notify>(call.request), call.request->room_id);
}

template class command_frame<room_add_folder_command, room_add_folder_request, room_add_folder_response,
                             room_add_folder_state>;

} // namespace tav
