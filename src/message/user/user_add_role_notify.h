// A role change, told to the user concerned; the acting user is the one who made it.
#pragma once

#include "message/user/user_role_notify.h"

#include <cstdint>
#include <memory>

namespace tav {

class user_add_role_request;

class user_add_role_notify final : public message_codec<user_add_role_notify, user_role_notify>
{
public:
    // On the wire: never renumber.
    static constexpr data_type message_type = data_type::add_role;

    static constexpr auto wire() { return fields<user_add_role_notify, user_role_notify>(); }

    user_add_role_notify();
    explicit user_add_role_notify(const std::shared_ptr<user_add_role_request>& request);
};

} // namespace tav
