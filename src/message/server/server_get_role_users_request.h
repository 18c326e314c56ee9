// Lists the users who hold one role (type 4014). Not valid without a role.
#pragma once

#include "message/server/server_request.h"

#include <cstdint>

namespace tav {

class server_get_role_users_request final : public message_codec<server_get_role_users_request, server_request>
{
public:
    // On the wire: never renumber.
    static constexpr data_type message_type = data_type::get_role_users;

    std::uint64_t role_id = 0;

    static constexpr auto wire()
    {
        return fields<server_get_role_users_request, server_request>(non_zero(&server_get_role_users_request::role_id));
    }

    server_get_role_users_request();
};

} // namespace tav
