// One page of users, and the number of active users on the first page of the top-role mode
// (0 otherwise). An entry may be null.
#pragma once

#include "message/server/server_response.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace tav {

class user_data;

class server_get_users_response final : public message_codec<server_get_users_response, server_response>
{
public:
    // On the wire: never renumber.
    static constexpr data_type message_type = data_type::get_users;

    std::uint64_t total = 0;
    std::vector<std::shared_ptr<user_data>> users;

    static constexpr auto wire()
    {
        return fields<server_get_users_response, server_response>(&server_get_users_response::total,
                                                                  &server_get_users_response::users);
    }

    server_get_users_response();
    explicit server_get_users_response(const std::shared_ptr<data_request>& request);

    // True when the page holds no entry, whatever `total` and the status hold.
    bool empty() const override;
};

} // namespace tav
