// Reads one role by id (type 4013). Always valid: role 0 simply finds no role.
#pragma once

#include "message/server/server_request.h"

#include <cstdint>

namespace tav {

class server_get_role_request final : public message_codec<server_get_role_request, server_request>
{
public:
    // On the wire: never renumber.
    static constexpr data_type message_type = data_type::get_role;

    std::uint64_t role_id = 0;

    static constexpr auto wire()
    {
        return fields<server_get_role_request, server_request>(&server_get_role_request::role_id);
    }

    server_get_role_request();
};

} // namespace tav
