// A user notify about a server role: the user base plus its id. Not valid without it.
#pragma once

#include "message/user/user_notify.h"

#include <cstdint>
#include <memory>

namespace tav {

class user_role_request;

class user_role_notify : public message_codec<user_role_notify, user_notify>
{
public:
    std::uint64_t role_id = 0;

    static constexpr auto wire() { return fields<user_role_notify, user_notify>(non_zero(&user_role_notify::role_id)); }

    explicit user_role_notify(data_type type);
    // Built from the request: its id, area, type and padding and the ids it names.
    explicit user_role_notify(const std::shared_ptr<user_role_request>& request);
};

} // namespace tav
