// Creates a role owned by the caller. Needs permission bit 9 or the admin flag. A request
// that already names a role is answered at once, untouched; a repeated timestamp from the
// same user is answered with the role the first one created when it is the same role in
// every stored field, and refused with 2 when it is another. A name, `message_size` or `attachments` past the
// bounds of role_checks.h is refused with 7, and so is a role past `max_roles` (counted on the
// strand). Every device hears of a role that was written.
#pragma once

#include "command/command_frame.h"

namespace tav {

class server_add_role_request;
class server_add_role_response;

class server_add_role_command final
    : public command_frame<server_add_role_command, server_add_role_request, server_add_role_response>
{
public:
    // A free strand runs the insert at once.
    static constexpr command_settings settings{.work = command_work::change, .dispatch = true};

    // An early answer for a request that names a role or repeats a timestamp; 3 without the
    // right; 2 for another role under the request's timestamp; 7 for a value past its bound.
    verdict check(context& call) const;
    // 7 for a role past `max_roles`. A name taken by another role, case aside, fails the
    // insert: status 2.
    void apply(context& call, sql_connection& connection) const;
    notice notify(context& call) const;
};

} // namespace tav
