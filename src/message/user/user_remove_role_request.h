// Type 3004: takes a server role from a user.
#pragma once

#include "message/user/user_role_request.h"

#include <cstdint>

namespace tav {

class user_remove_role_request final : public message_codec<user_remove_role_request, user_role_request>
{
public:
    // On the wire: never renumber.
    static constexpr data_type message_type = data_type::remove_role;

    static constexpr auto wire() { return fields<user_remove_role_request, user_role_request>(); }

    user_remove_role_request();
};

} // namespace tav
