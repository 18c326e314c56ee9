/*
 * Edits a stored room text in three stages: the check returns the first refusal it meets, the
 * change updates the row and then its mentions, and the notice is built from the request. One fact
 * passes between the stages in call.state, whether the text is social, so apply relies on check
 * having run on the same call.
 */
#include "command/room/room_edit_text_command.h"

#include "command/command_frame.ipp"
#include "command/room/room_command.h"
#include "command/text_checks.h"
#include "core/clock.h"
#include "core/permissions.h"
#include "db/table/room_text_file_table.h"
#include "db/table/room_text_table.h"
#include "message/room/room_edit_text_request.h"
#include "message/room/room_fieldless_messages.h"

namespace tav {

verdict room_edit_text_command::check(context& call) const
{
    const auto& request = *call.request;
    // Access and permission come before the ownership query, so a caller refused by either is not
    // told whether the text is its own.
    if (const verdict refused = first_refusal([&] { return room_access(call); },
                                              [&] { return verdict::require(call.allowed(permissions::room_text)); });
        refused.refused())
        return refused;
    // A text of another room is a missing text; the admin flag owns nothing.
    if (!room_text_is_owner(&call.connection(), request.text_id, request.room_id, call.requester_id()))
        return verdict::refuse(data_status::invalid_access);
    // These tests give a data_status rather than a verdict, so the first one that is not none is
    // wrapped into a refusal.
    if (const data_status refused =
            first_refusal([&] { return check_text_limit(call, request.text, room_text_limit_slack_bytes); },
                          [&] { return check_signature(*call.user(), request.text, request.signature); },
                          [&] { return check_mentions(call, request.mentions); });
        refused != data_status::none)
        return verdict::refuse(refused);
    // Asked last, once nothing can refuse any more; apply hands it to the update as `blob`.
    call.state.social = room_text_is_social(&call.connection(), request.text_id);
    return verdict::proceed();
}

void room_edit_text_command::apply(context& call, sql_connection& connection) const
{
    const auto& request = *call.request;
    // replace_text and set_urgent tell the update which of the values count, as text, signature
    // and urgent are passed either way. A request with only the urgent flag goes out with
    // replace_text false, set_urgent true and a fresh modified time.
    const auto changed = room_text_update(&connection, request.text_id, request.room_id,
                                          {.modified = static_cast<std::uint64_t>(system_milliseconds()),
                                           .replace_text = request.has_text(),
                                           .blob = call.state.social,
                                           .set_urgent = request.has_urgent(),
                                           .urgent = request.urgent(),
                                           .text = request.text,
                                           .signature = request.signature});
    // The text went away after the check: nothing more, and no notify.
    call.set_changed(changed != 0);
    // Without changed() mentions would be written for a text the update did not find; without
    // has_mentions() an edit that leaves them out would still replace the stored ones.
    if (call.changed() && request.has_mentions())
        room_text_mention_replace_all(&connection, request.room_id, request.text_id, request.mentions);
}

notice room_edit_text_command::notify(context& call) const
{
    // Built from the request alone; the stored row is not read again.
    return room_notice(std::make_shared<room_edit_text_notify>(call.request), call.request->room_id);
}

// The frame's member bodies come from command_frame.ipp and are instantiated here; the four
// arguments must stay the same as those of the base class in the header.
template class command_frame<room_edit_text_command, room_edit_text_request, room_edit_text_response,
                             room_edit_text_state>;

} // namespace tav
