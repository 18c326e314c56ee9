// Revokes a role's sight of a channel, stamping the channel's `modified`. Needs the right to
// change the channel's members (channel_right::members) or the admin flag. Only the users who
// lost sight of the channel by it hear of it, administrators aside, and leave the voice of its
// rooms: of the role's holders among the connected users and the channel's talkers (fixed
// beside the revoke, for a secret channel only, since a public one is seen by every user),
// those who see the channel no longer after it.
#pragma once

#include "command/channel/channel_guard.h"

namespace tav {

class channel_remove_role_request;
class channel_remove_role_response;

class channel_remove_role_command final
    : public channel_membership_frame<channel_remove_role_command, channel_remove_role_request,
                                      channel_remove_role_response>
{
public:
    void apply(context& call, sql_connection& connection) const;
    notice notify(context& call) const;
};

} // namespace tav
