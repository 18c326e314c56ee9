#include "command/room/room_add_folder_command.h"

#include "command/command_frame.ipp"
#include "command/room/room_command.h"
#include "command/room/room_file_checks.h"
#include "core/clock.h"
#include "core/permissions.h"
#include "db/table/room_file_table.h"
#include "message/room/room_add_folder_notify.h"
#include "message/room/room_add_folder_request.h"
#include "message/room/room_fieldless_messages.h"

namespace tav {

verdict room_add_folder_command::check(context& call) const
{
    auto& request = *call.request;
    auto& response = *call.response;
    if (request.folder_id != 0)
        return verdict::answer();
    if (!room_visible(call, request.room_id, request.channel_id) || !call.allowed(permissions::room_file_write))
        return verdict::refuse(data_status::invalid_access);
    if (const verdict room = require_room(call, request.room_id); room.refused())
        return room;
    if (const auto placed = placement(call, true, request.name, true, request.parent_id, request.room_id);
        placed != data_status::none)
        return verdict::refuse(placed);
    // A repeat of a request whose answer was lost finds its folder by its name under its
    // parent; its timestamp alone (the row's nonce) names no folder, as it may have been
    // reused for another name.
    const std::uint64_t found = room_folder_find_by_name(&call.connection(), request);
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
    // Asked where the row is written, so that no other change comes in between: the parent may
    // have gone since the checks, and the caller's timestamp may stand on another folder there.
    if (const verdict placed = place_remains(connection, request.room_id, request.parent_id); placed.refused())
        return refuse_change(call, placed);
    // The same folder asked for on another connection of the caller's may have been made since
    // the checks: answered with it, as the checks would now.
    if (const std::uint64_t found = room_folder_find_by_nonce(&connection, request, call.requester_id());
        found != 0) {
        call.set_changed(false);
        call.response->folder_id = found;
        return;
    }
    if (const verdict deep = folder_parent_within(connection, request.parent_id, 0); deep.refused())
        return refuse_change(call, deep);
    if (room_folder_key_taken(&connection, request, call.requester_id()))
        return refuse_change(call, verdict::conflict());
    // A picture is recorded only with its bytes, which the checks stored.
    const std::uint64_t id = room_folder_insert(&connection, request, call.requester_id(),
                                                static_cast<std::uint64_t>(system_milliseconds()));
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
