/*
 * Lists a channel's rooms for the caller, once channel_guard has settled that the caller may see
 * the channel.
 */
#include "command/channel/channel_get_rooms_command.h"

#include "command/channel/channel_guard.h"
#include "command/command_frame.ipp"
#include "db/table/channel_table.h"
#include "message/channel/channel_fieldless_messages.h"
#include "message/channel/channel_get_rooms_response.h"

namespace tav {

verdict channel_get_rooms_command::check(context& call) const
{
    return channel_guard(call, channel_right::see, call.request->channel_id);
}

void channel_get_rooms_command::read(context& call) const
{
    // The requester's id goes along because the read state in each room is the caller's own, so
    // the answer differs between users.
    call.response->rooms = channel_get_rooms(&call.connection(), call.request->channel_id, call.requester_id());
}

template class command_frame<channel_get_rooms_command, channel_get_rooms_request, channel_get_rooms_response>;

} // namespace tav
