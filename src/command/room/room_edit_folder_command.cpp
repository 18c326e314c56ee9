/*
 * Edits a room folder in stages: check decides and stores a new picture, apply repeats the tests
 * that may have gone stale and writes the row, notify tells the room, and after cleans up. The
 * stages share call.state, which carries the social flag, the claim on the new picture and the
 * hash of the replaced one.
 */
#include "command/room/room_edit_folder_command.h"

#include "command/command_frame.ipp"
#include "command/room/room_command.h"
#include "command/room/room_file_checks.h"
#include "core/clock.h"
#include "db/table/room_file_table.h"
#include "message/folder_data.h"
#include "message/room/room_edit_folder_request.h"
#include "message/room/room_fieldless_messages.h"
#include "server/stored_file.h"

namespace tav {

verdict room_edit_folder_command::check(context& call) const
{
    const auto& request = *call.request;
    // Asked before the folder is read, so a caller without sight of the room gets 3 whether or not
    // the folder exists.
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
    // Taken from the row already read here and handed to the update in apply, which needs it to
    // store the new name in the right form.
    call.state.social = folder->social_id != 0;
    // Last of the checks, so a request refused above has stored no picture.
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
    // Each refusal returns before the update, so a refused move also leaves the name and picture
    // unchanged.
    if (request.has_parent_id()) {
        // The new parent may have gone since the checks, it may lie under the moved folder or at
        // the depth bound, and a folder of the moved one's owner may stand under it with its
        // timestamp (one timestamp may name folders in two places).
        if (const verdict placed = place_remains(connection, request.room_id, request.parent_id); placed.refused())
            return refuse_change(call, placed);
        if (const verdict under = folder_parent_within(connection, request.parent_id, request.folder_id);
            under.refused())
            return refuse_change(call, under);
        if (room_folder_move_key_taken(&connection, request.folder_id, request.room_id, request.parent_id))
            return refuse_change(call, verdict::conflict());
    }
    // Must be read before the update, which overwrites the hash.
    const std::string before = room_folder_get_image_hash(&connection, request.folder_id, request.room_id);
    call.set_changed(room_folder_update(&connection, request, call.state.social,
                                        static_cast<std::uint64_t>(system_milliseconds())) != 0);
    // Sending the picture the folder already has gives equal hashes, so nothing is marked for
    // removal; an empty picture gives an empty hash, so the old one is marked.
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
    // Empty when the folder had no picture before or kept the same one.
    if (!call.state.replaced.empty())
        remove_stored_file(call.state.replaced);
}

template class command_frame<room_edit_folder_command, room_edit_folder_request, room_edit_folder_response,
                             room_edit_folder_state>;

} // namespace tav
