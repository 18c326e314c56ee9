// Lists the holders of one role by name, inactive ones included. Needs permission bit 9 or the
// admin flag; a role nobody holds, or no role at all, answers an empty list. At most 256
// holders, and of those the ones that fit one answer.
#pragma once

#include "command/command_frame.h"
#include "core/permissions.h"

namespace tav {

class server_get_role_users_request;
class server_get_role_users_response;

class server_get_role_users_command final : public command_frame<server_get_role_users_command, server_get_role_users_request, server_get_role_users_response>
{
public:
    static constexpr command_settings settings{.required_permission = permissions::server_roles};

    void read(context& call) const;
};

} // namespace tav
