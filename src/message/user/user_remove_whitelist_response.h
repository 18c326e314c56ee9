// The answer to a whitelist change; no notify follows.
#pragma once

#include "message/user/user_response.h"

#include <cstdint>
#include <memory>

namespace tav {

class user_remove_whitelist_request;

class user_remove_whitelist_response final : public message_codec<user_remove_whitelist_response, user_response>
{
public:
    // On the wire: never renumber.
    static constexpr data_type message_type = data_type::remove_whitelist;

    static constexpr auto wire() { return fields<user_remove_whitelist_response, user_response>(); }

    user_remove_whitelist_response();
    explicit user_remove_whitelist_response(const std::shared_ptr<user_remove_whitelist_request>& request);
};

} // namespace tav
