#include "command/room/room_add_file_command.h"

#include "command/attachment_exchange.ipp"
#include "command/command_frame.ipp"
#include "command/room/room_command.h"
#include "command/room/room_file_checks.h"
#include "core/clock.h"
#include "core/permissions.h"
#include "message/room/room_add_file_notify.h"
#include "message/room/room_add_file_request.h"
#include "message/room/room_add_file_response.h"
#include "db/table/room_file_table.h"
#include "message/room/room_fieldless_messages.h"
#include "server/stored_file.h"
#include "server/user_component.h"

namespace tav {

verdict room_add_file_command::check(context& call) const
{
    const auto& request = *call.request;
    auto& response = *call.response;
    // A file the client already knows the id of is not uploaded again.
    if (request.file_id != 0)
        return verdict::answer();
    if (!room_visible(call, request.room_id, request.channel_id) || !call.allowed(permissions::room_file_write))
        return verdict::refuse(data_status::invalid_access);
    if (const verdict room = require_room(call, request.room_id); room.refused())
        return room;
    if (const auto placed = placement(call, true, request.name, true, request.folder_id, request.room_id);
        placed != data_status::none)
        return verdict::refuse(placed);
    // The file this name holds in this folder. With the request's content it is the file asked
    // for: a repeat of a request whose answer was lost finds its own row here, whatever changed
    // since; its timestamp alone (the row's nonce) names no file, as it may have been reused
    // for another name or folder.
    const auto named = room_file_find_by_name(&call.connection(), request);
    if (named && named->hash == request.hash) {
        response.file_id = named->id;
        return verdict::answer();
    }
    if (!call.is_admin()) {
        const std::uint64_t limit = call.requester().file_size(&call.connection());
        if (limit != 0 && request.upload_size > limit + exchange::limit_slack_bytes)
            return verdict::refuse(data_status::invalid_limit);
    }
    if (named && !may_change_owned(call, named->owner_id))
        return verdict::refuse(data_status::invalid_access);
    const std::uint64_t replaced = named ? named->id : 0;
    // The row's key would refuse it after every byte was received: refused here, with the
    // same status, before any is asked for.
    if (room_file_key_taken(&call.connection(), request, call.requester_id(), replaced))
        return verdict::conflict();
    call.state.replaced = replaced;
    return verdict::proceed();
}

void room_add_file_command::apply(context& call, sql_connection& connection) const
{
    auto& request = *call.request;
    auto& response = *call.response;
    // Asked again where the row is written: the room or the folder may have gone while the
    // bytes came, and another upload or a move may have taken the key in the folder meanwhile.
    if (const verdict placed = place_remains(connection, request.room_id, request.folder_id); placed.refused())
        return refuse_change(call, placed);
    // A new file's upload on another connection of the caller's may have written its row since
    // the checks: the same upload is answered with it, as the checks would now; another under
    // its key is a conflict (at the top level too, where the key holds no folder).
    if (const auto posted = call.state.replaced == 0
                                ? room_file_find_by_nonce(&connection, request, call.requester_id())
                                : std::nullopt;
        posted && ends_change(call, repeat_in_change({posted->id, posted->hash == request.hash}, response.file_id)))
        return;
    if (room_file_key_taken(&connection, request, call.requester_id(), call.state.replaced))
        return refuse_change(call, verdict::conflict());
    const auto now = static_cast<std::uint64_t>(system_milliseconds());
    const bool animation = request.animation();
    if (call.state.replaced != 0) {
        // Read beside the write: the content the row named until now.
        call.state.replaced_digests = room_file_digests(&connection, call.state.replaced, request.room_id);
        // A preview is recorded only with its bytes, which the exchange stored.
        const std::uint32_t changed =
            room_file_replace(&connection, request, call.state.replaced, call.requester_id(), now, animation);
        // Removed while its replacement was uploaded.
        if (changed == 0)
            return refuse_change(call, verdict::refuse(data_status::invalid_sql));
        request.file_id = call.state.replaced;
        response.file_id = call.state.replaced;
        return;
    }
    const std::uint64_t id = room_file_insert(&connection, request, call.requester_id(), now, animation);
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
    remove_stored_files(std::move(call.state.replaced_digests));
}

template class command_frame<room_add_file_command, room_add_file_request, room_add_file_response,
                             room_add_file_state>;

} // namespace tav
