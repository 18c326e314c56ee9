// One user's profile; null when no user has the id asked for.
#pragma once

#include "message/user/user_response.h"

#include <cstdint>
#include <memory>

namespace tav {

class user_data;
class user_get_request;

class user_get_response final : public message_codec<user_get_response, user_response>
{
public:
    // On the wire: never renumber.
    static constexpr data_type message_type = data_type::get;

    std::shared_ptr<user_data> user;

    static constexpr auto wire()
    {
        return fields<user_get_response, user_response>(&user_get_response::user);
    }

    user_get_response();
    explicit user_get_response(const std::shared_ptr<user_get_request>& request);
};

} // namespace tav
