// The answer to a role change.
#pragma once

#include "message/user/user_role_response.h"

#include <cstdint>
#include <memory>

namespace tav {

class user_add_role_request;

class user_add_role_response final : public message_codec<user_add_role_response, user_role_response>
{
public:
    // On the wire: never renumber.
    static constexpr data_type message_type = data_type::add_role;

    static constexpr auto wire() { return fields<user_add_role_response, user_role_response>(); }

    user_add_role_response();
    explicit user_add_role_response(const std::shared_ptr<user_add_role_request>& request);
};

} // namespace tav
