// Grants a role sight of a secret channel (a repeated grant refreshes it), stamping the
// channel's `modified`. Needs the right to change the channel's members
// (channel_right::members) or the admin flag. Everyone who sees the channel after the grant
// hears of it, the administrators too.
#pragma once

#include "command/channel/channel_guard.h"

namespace tav {

class channel_add_role_request;
class channel_add_role_response;

class channel_add_role_command final
    : public channel_membership_frame<channel_add_role_command, channel_add_role_request,
                                      channel_add_role_response>
{
public:
    void apply(context& call, sql_connection& connection) const;
    notice notify(context& call) const;
};

} // namespace tav
