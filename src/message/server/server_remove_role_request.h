// Removes a role (type 3004). Role 1, the built-in default role, is never removed: not valid
// for role 0 or 1.
#pragma once

#include "message/server/server_role_request.h"

#include <cstdint>

namespace tav {

class server_remove_role_request final : public message_codec<server_remove_role_request, server_role_request>
{
public:
    // On the wire: never renumber.
    static constexpr data_type message_type = data_type::remove_role;

    static constexpr auto wire() { return fields<server_remove_role_request, server_role_request>(); }

    server_remove_role_request();

    bool valid() const override;
};

} // namespace tav
