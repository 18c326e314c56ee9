// Type 1007: gives a server role to a user.
#pragma once

#include "message/user/user_role_request.h"

#include <cstdint>

namespace tav {

class user_add_role_request final : public message_codec<user_add_role_request, user_role_request>
{
public:
    // On the wire: never renumber.
    static constexpr data_type message_type = data_type::add_role;

    static constexpr auto wire() { return fields<user_add_role_request, user_role_request>(); }

    user_add_role_request();
};

} // namespace tav
