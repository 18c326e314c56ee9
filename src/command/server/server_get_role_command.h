// Reads one role by id. Any caller may read any role, hidden or not; an unknown id answers
// no role.
#pragma once

#include "command/command_frame.h"

namespace tav {

class server_get_role_request;
class server_get_role_response;

class server_get_role_command final : public command_frame<server_get_role_command, server_get_role_request, server_get_role_response>
{
public:
    static constexpr command_settings settings{};
    void read(context& call) const;
};

} // namespace tav
