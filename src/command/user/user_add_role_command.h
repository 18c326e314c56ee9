// Gives a server role to a user (the caller itself included); needs permission bit 9 or the
// admin flag. Any role may be given; a role or a user that does not exist is refused with 8
// (a hash that names nobody with 14), also a role removed between the checks and the write.
// A role the user holds already is given again. The user then hears of the role, and of every
// channel the role is linked to, in ascending id.
#pragma once

#include "command/command_frame.h"
#include "core/permissions.h"

namespace tav {

class user_add_role_request;
class user_add_role_response;

class user_add_role_command final
    : public command_frame<user_add_role_command, user_add_role_request, user_add_role_response>
{
public:
    static constexpr command_settings settings{
        .work = command_work::change, .required_permission = permissions::server_roles};

    // 14 for a hash that names nobody.
    verdict check(context& call) const;
    void apply(context& call, sql_connection& connection) const;
    notice notify(context& call) const;
};

} // namespace tav
