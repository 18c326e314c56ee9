// The holders of the role, ordered by name; an entry may be null.
#pragma once

#include "message/server/server_response.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace tav {

class user_data;

class server_get_role_users_response final : public message_codec<server_get_role_users_response, server_response>
{
public:
    // On the wire: never renumber.
    static constexpr data_type message_type = data_type::get_role_users;

    std::vector<std::shared_ptr<user_data>> users;

    static constexpr auto wire()
    {
        return fields<server_get_role_users_response, server_response>(&server_get_role_users_response::users);
    }

    server_get_role_users_response();
    explicit server_get_role_users_response(const std::shared_ptr<data_request>& request);

    // True when the list holds no entry, whatever the status.
    bool empty() const override;
};

} // namespace tav
