// Removes a role; its user and channel memberships go with it through the schema's cascades.
// Needs permission bit 9 or the admin flag. Role 1 never reaches the command; an unknown id
// changes nothing and is answered with status 0; every device hears of a removal. Whoever
// the role let see a secret channel (by its link, or as an owner through its secret-channel
// bit) and no longer sees it then hears of the channel's removal and leaves the voice of its
// rooms, administrators aside; who they are is read on the server strand right before the
// removal. When the role held the voice bit, every participant of a voice session left
// without the right to talk leaves it.
#pragma once

#include "command/command_frame.h"
#include "command/server/role_sight.h"
#include "core/permissions.h"

namespace tav {

class server_remove_role_request;
class server_remove_role_response;

class server_remove_role_command final
    : public command_frame<server_remove_role_command, server_remove_role_request, server_remove_role_response,
                           role_sight_state>
{
public:
    // One transaction: whoever arrives during the change is asked as the rows stood until its
    // commit (arrival_watch::committing).
    static constexpr command_settings settings{
        .work = command_work::change, .required_permission = permissions::server_roles, .transaction = true};

    void apply(context& call, sql_connection& connection) const;
    notice notify(context& call) const;
};

} // namespace tav
