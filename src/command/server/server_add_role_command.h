// Creates a role owned by the caller. Needs permission bit 9 or the admin flag. A request
// that already names a role is answered at once, untouched; a repeated timestamp from the
// same user is answered with the role the first one created. Every device hears of a role
// that was written.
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
    // right.
    verdict check(context& call) const;
    // A name taken by another role, case aside, fails the insert: status 2.
    void apply(context& call, sql_connection& connection) const;
    notice notify(context& call) const;
};

} // namespace tav
