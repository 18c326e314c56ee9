/*
 * Lets the owner of a server text change it in three steps. `check` settles ownership, permission
 * and content before anything is written, `apply` updates the row and then the mentions, and
 * `notify` passes the request on to the caller's devices.
 */
#include "command/server/server_edit_text_command.h"

#include "command/command_frame.ipp"
#include "command/text_checks.h"
#include "core/clock.h"
#include "core/permissions.h"
#include "db/table/server_text_table.h"
#include "message/server/server_edit_text_request.h"
#include "message/server/server_fieldless_messages.h"

namespace tav {

verdict server_edit_text_command::check(context& call) const
{
    const auto& request = *call.request;
    if (!server_text_is_owner(&call.connection(), request.text_id, call.requester_id()))
        return verdict::refuse(data_status::invalid_access);
    // Ownership comes first, so a caller who does not own the text gets invalid_access whether or
    // not he holds the permission.
    if (const auto refused = verdict::require(call.allowed(permissions::note_and_server_text)); refused.refused())
        return refused;
    if (const data_status refused =
            first_refusal([&] { return check_text_limit(call, request.text); },
                          [&] { return check_signature(*call.user(), request.text, request.signature); },
                          [&] { return check_mentions(call, request.mentions); });
        refused != data_status::none)
        return verdict::refuse(refused);
    return verdict::proceed();
}

void server_edit_text_command::apply(context& call, sql_connection& connection) const
{
    const auto& request = *call.request;
    const auto changed =
        server_text_update(&connection, request.text_id, static_cast<std::uint64_t>(system_milliseconds()),
                           request.has_text(), request.text, request.signature, request.encrypted());
    // The text went away after the check: nothing more, and no notify.
    call.set_changed(changed != 0);
    // Runs only once the update has hit a row, or mentions would be written for a text that is
    // gone. A request without the mentions field leaves the stored ones alone.
    if (call.changed() && request.has_mentions())
        server_text_mention_replace_all(&connection, request.text_id, call.requester_id(), request.mentions);
}

notice server_edit_text_command::notify(context& call) const
{
    // Only the owner can read a server text, so only his own devices are told.
    return notice::requester_devices(std::make_shared<server_edit_text_notify>(call.request));
}

template class command_frame<server_edit_text_command, server_edit_text_request, server_edit_text_response>;

} // namespace tav
