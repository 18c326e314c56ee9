/*
 * Writes the caller's own read position and mute for a channel, after checking that the caller
 * sees it and that it exists.
 */
#include "command/channel/channel_edit_state_command.h"

#include "command/channel/channel_guard.h"
#include "command/command_frame.ipp"
#include "db/table/user_state_table.h"
#include "message/channel/channel_edit_state_request.h"
#include "message/channel/channel_fieldless_messages.h"

#include <optional>

namespace tav {

// Administrators pass the sight test for any id, so existence is asked too, before a state row is
// written for it.
verdict channel_edit_state_command::check(context& call) const
{
    return existing_channel_guard(call, channel_right::see, call.request->channel_id);
}

void channel_edit_state_command::apply(context& call, sql_connection& connection) const
{
    // A field outside the mask goes as nullopt, distinct from a sent zero or false: a request
    // naming only the mute, set to false, passes nullopt and false.
    const auto& request = *call.request;
    // As sent, not only forward: a client may mark a channel unread again.
    user_channel_state_upsert(&connection, call.requester_id(), request.channel_id,
                              request.edit_last_read_id() ? std::optional(request.last_read_id) : std::nullopt,
                              request.edit_muted() ? std::optional(request.muted()) : std::nullopt);
}

template class command_frame<channel_edit_state_command, channel_edit_state_request, channel_edit_state_response>;

} // namespace tav
