// Lists the roles by name, case aside: every role for a caller who may manage roles (or the
// admin), the visible ones for anyone else.
#pragma once

#include "command/command_frame.h"

namespace tav {

class server_get_roles_request;
class server_get_roles_response;

class server_get_roles_command final : public command_frame<server_get_roles_command, server_get_roles_request, server_get_roles_response>
{
public:
    static constexpr command_settings settings{};

    void read(context& call) const;
};

} // namespace tav
