// Edits the fields of a role that the request's mask names, and stamps its modified time.
// Needs permission bit 9 or the admin flag. A name, `message_size` or `attachments` past the
// bounds of role_checks.h is refused with 7. An unknown id changes nothing and is answered with
// status 0; every device hears of an edit that changed a row. An edit that clears the role's
// secret-channel bit takes from each owner of a secret channel who relied on it (on role 1,
// any owner) the sight of that channel: who no longer sees it then hears of its removal and
// leaves the voice of its rooms, administrators aside. An edit that clears the role's voice
// bit ends the voice of every participant it leaves without the right to talk.
#pragma once

#include "command/command_frame.h"
#include "command/server/role_sight.h"
#include "core/permissions.h"

namespace tav {

class server_edit_role_request;
class server_edit_role_response;

class server_edit_role_command final
    : public command_frame<server_edit_role_command, server_edit_role_request, server_edit_role_response,
                           role_sight_state>
{
public:
    // One transaction: whoever arrives during the change is asked as the rows stood until its
    // commit (arrival_watch::committing).
    static constexpr command_settings settings{
        .work = command_work::change, .required_permission = permissions::server_roles, .transaction = true};

    // 7 for a value past its bound.
    verdict check(context& call) const;
    // A name taken by another role, case aside, fails the update: status 2.
    void apply(context& call, sql_connection& connection) const;
    notice notify(context& call) const;
};

} // namespace tav
