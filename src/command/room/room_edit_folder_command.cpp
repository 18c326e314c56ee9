#include "command/room/room_edit_folder_command.h"

#include "command/command_frame.ipp"
#include "command/room/room_command.h"
#include "command/room/room_file_checks.h"
#include "core/clock.h"
#include "db/sql_read.h"
#include "db/sql_write.h"
#include "db/table/room_file_table.h"
#include "message/folder_data.h"
#include "message/room/room_edit_folder_request.h"
#include "message/room/room_fieldless_messages.h"
#include "server/stored_file.h"

namespace tav {

namespace {

// True when `folder_id` is `candidate` or one of its ancestors. Rows are read on the
// server strand, where every move runs, so the tree cannot change in between.
bool is_ancestor_or_self(sql_connection& connection, std::uint64_t folder_id, std::uint64_t candidate)
{
    // A tree is never deeper than its rows; the bound only guards against a cycle already stored.
    const std::uint64_t rows = sql_count(&connection, "room_folder");
    for (std::uint64_t step = 0; candidate != 0 && step <= rows; ++step) {
        if (candidate == folder_id)
            return true;
        candidate = select_uint64_by(&connection, "room_folder", "folder_id", {candidate, "id"});
    }
    return false;
}

} // namespace

verdict room_edit_folder_command::check(context& call) const
{
    const auto& request = *call.request;
    if (!room_visible(call, request.room_id, request.channel_id))
        return verdict::refuse(data_status::invalid_access);
    auto& connection = call.connection();
    const auto folder = room_folder_get(&connection, request.folder_id, request.room_id, call.requester_id());
    if (!folder)
        return verdict::answer();
    if (!may_change_owned(call, folder->owner_id))
        return verdict::refuse(data_status::invalid_access);
    if (const auto placed =
            placement(call, request.has_name(), request.name, request.has_parent_id(), request.parent_id, request.room_id);
        placed != data_status::none)
        return verdict::refuse(placed);
    call.state.social = folder->social_id != 0;
    if (request.has_image()) {
        if (const auto stored = store_picture(call, request.image, request.image_hash, call.state.picture);
            stored != data_status::none)
            return verdict::refuse(stored);
    }
    return verdict::proceed();
}

void room_edit_folder_command::apply(context& call, sql_connection& connection) const
{
    const auto& request = *call.request;
    if (request.has_parent_id() && is_ancestor_or_self(connection, request.folder_id, request.parent_id)) {
        call.response->status = static_cast<std::uint8_t>(data_status::invalid_request);
        call.set_changed(false);
        return;
    }
    const std::string before =
        select_string(&connection, "room_folder", "image_hash", {{request.folder_id, "id"}, {request.room_id, "room_id"}});
    sql_column_values assignments = {{static_cast<std::uint64_t>(system_milliseconds()), "modified"}};
    if (request.has_image()) {
        const bool image = !request.image.empty();
        const auto value = [image](sql_variant given) { return image ? given : sql_variant(nullptr); };
        assignments.push_back({value(sql_variant(request.image_hash, true)), "image_hash"});
        assignments.push_back({value(request.image_height), "image_height"});
        assignments.push_back({value(request.image_size), "image_size"});
        assignments.push_back({value(request.image_width), "image_width"});
    }
    if (request.has_parent_id())
        assignments.push_back(request.parent_id != 0 ? sql_column_value{request.parent_id, "folder_id"}
                                                     : sql_column_value{nullptr, "folder_id"});
    if (request.has_name())
        assignments.push_back({sql_variant(request.name, call.state.social), "name"});
    call.set_changed(sql_update_where_all(&connection, "room_folder", assignments,
                                          {{request.folder_id, "id"}, {request.room_id, "room_id"}}) != 0);
    const std::string now = request.image.empty() ? std::string() : request.image_hash;
    if (call.changed() && request.has_image() && before != now)
        call.state.replaced = before;
}

notice room_edit_folder_command::notify(context& call) const
{
    return room_notice(std::make_shared<room_edit_folder_notify>(call.request), call.request->room_id);
}

void room_edit_folder_command::after(context& call) const
{
    // The new picture's row is written: its file needs no claim any more.
    call.state.picture = {};
    if (!call.state.replaced.empty())
        remove_stored_file(call.state.replaced);
}

template class command_frame<room_edit_folder_command, room_edit_folder_request, room_edit_folder_response,
                             room_edit_folder_state>;

} // namespace tav
