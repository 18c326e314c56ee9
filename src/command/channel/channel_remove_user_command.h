// Ends a user's direct membership of a channel, stamping the channel's `modified`. Needs the
// right to change the channel's members (channel_right::members) or the admin flag. The
// removed user hears of it only when it lost sight of the channel and is no administrator;
// then it also leaves the voice of the channel's rooms.
#pragma once

#include "command/channel/channel_guard.h"

namespace tav {

class channel_remove_user_request;
class channel_remove_user_response;

class channel_remove_user_command final
    : public channel_membership_frame<channel_remove_user_command, channel_remove_user_request,
                                      channel_remove_user_response>
{
public:
    void apply(context& call, sql_connection& connection) const;
    notice notify(context& call) const;
};

} // namespace tav
