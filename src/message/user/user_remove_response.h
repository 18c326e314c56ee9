// The answer to a user's deactivation.
#pragma once

#include "message/user/user_response.h"

#include <cstdint>
#include <memory>

namespace tav {

class user_remove_request;

class user_remove_response final : public message_codec<user_remove_response, user_response>
{
public:
    // On the wire: never renumber.
    static constexpr data_type message_type = data_type::remove;

    static constexpr auto wire() { return fields<user_remove_response, user_response>(); }

    user_remove_response();
    explicit user_remove_response(const std::shared_ptr<user_remove_request>& request);
};

} // namespace tav
