#include "command/note/note_add_file_command.h"

#include "command/attachment_exchange.ipp"
#include "command/command_frame.ipp"
#include "command/note/note_checks.h"
#include "command/record_bounds.h"
#include "command/repeat_post.h"
#include "core/clock.h"
#include "core/permissions.h"
#include "db/table/note_table.h"
#include "message/note/note_add_file_request.h"
#include "message/note/note_add_file_response.h"
#include "message/note/note_fieldless_messages.h"
#include "server/user_component.h"

namespace tav {

verdict note_add_file_command::check(context& call) const
{
    const auto& request = *call.request;
    if (request.file_id != 0)
        return verdict::answer();
    if (const auto refused = verdict::require(call.allowed(permissions::note_and_server_text)); refused.refused())
        return refused;
    // Before a byte is stored or received: files go only to the caller's own notes.
    if (const auto refused = require_note_owner(call, request.note_id); refused.refused())
        return refused;
    const auto& caller = call.requester();
    // The timestamp is the upload's nonce: the same file sent again (every stored field the
    // same) gets the first row's id. The same nonce with another file is refused as the note's
    // key would refuse its row, before any byte is asked for.
    if (const auto earlier =
            note_file_find_nonce(&call.connection(), request, caller.id).value_or(earlier_post{});
        earlier.id != 0)
        return repeat_verdict(earlier, call.response->file_id);
    if (note_file_count(&call.connection(), request.note_id) >= max_note_files)
        return verdict::refuse(data_status::invalid_limit);
    if (const data_status room = check_note_room(call, note_file_weight(request)); room != data_status::none)
        return verdict::refuse(room);
    call.state.upload_limit = caller.is_admin() ? 0 : caller.file_size(&call.connection());
    return verdict::proceed();
}

void note_add_file_command::apply(context& call, sql_connection& connection) const
{
    auto& request = *call.request;
    const std::uint64_t owner = call.requester_id();
    // Asked again where the row is written: the note may have gone while the bytes came, and
    // another upload of the caller's may have ended under the same timestamp meanwhile (its
    // row is this one when every stored field is the same).
    if (!note_is_owner(&connection, request.note_id, owner))
        return refuse_change(call, verdict::exists(false));
    const earlier_post earlier = note_file_find_nonce(&connection, request, owner).value_or(earlier_post{});
    if (ends_change(call, repeat_in_change(earlier, call.response->file_id)))
        return;
    // Counted again on the strand: another upload to the note may have ended since the check.
    if (note_file_count(&connection, request.note_id) >= max_note_files) {
        refuse_past_bound(call, *call.response, name);
        return;
    }
    const auto now = static_cast<std::uint64_t>(system_milliseconds());
    std::uint64_t id = 0;
    if (!keep_within_note_bound(call, *call.response, name, connection, [&] {
            id = note_file_insert(&connection, request, owner, now);
            return id != 0;
        }))
        return;
    call.set_changed(id != 0);
    request.file_id = id;
    call.response->file_id = id;
    call.response->remaining = 0;
}

notice note_add_file_command::notify(context& call) const
{
    return notice::requester_devices(std::make_shared<note_add_file_notify>(call.request));
}

template class command_frame<note_add_file_command, note_add_file_request, note_add_file_response,
                             note_add_file_state>;

} // namespace tav
