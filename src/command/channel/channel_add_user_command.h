// Makes a user a direct member of a channel (a repeat refreshes it), stamping the channel's
// `modified`. Needs the right to change the channel's members (channel_right::members) or
// the admin flag. The added user hears of it, even where it saw the channel already. A secret
// channel holds at most `channel_member_limit` direct members: the next is refused with 7.
#pragma once

#include "command/channel/channel_guard.h"

namespace tav {

class channel_add_user_request;
class channel_add_user_response;

class channel_add_user_command final
    : public channel_membership_frame<channel_add_user_command, channel_add_user_request,
                                      channel_add_user_response>
{
public:
    void apply(context& call, sql_connection& connection) const;
    notice notify(context& call) const;
};

} // namespace tav
