// Pages through the server's users in the mode the flag bits choose, tested in this order:
// with each user's top role (16 users, the number of active users on the first page), with
// all their roles (16 role rows), those changed in the last day (inactive ones included, at
// most 256), else plain (16 users). A caller who may manage roles, or the admin, sees every
// role; anyone else the visible roles of others and all his own.
#pragma once

#include "command/command_frame.h"

namespace tav {

class server_get_users_request;
class server_get_users_response;

class server_get_users_command final
    : public command_frame<server_get_users_command, server_get_users_request, server_get_users_response>
{
public:
    static constexpr command_settings settings{};

    void read(context& call) const;
};

} // namespace tav
