// The answer to a blacklist change; no notify follows.
#pragma once

#include "message/user/user_response.h"

#include <cstdint>
#include <memory>

namespace tav {

class user_remove_blacklist_request;

class user_remove_blacklist_response final : public message_codec<user_remove_blacklist_response, user_response>
{
public:
    // On the wire: never renumber.
    static constexpr data_type message_type = data_type::remove_blacklist;

    static constexpr auto wire() { return fields<user_remove_blacklist_response, user_response>(); }

    user_remove_blacklist_response();
    explicit user_remove_blacklist_response(const std::shared_ptr<user_remove_blacklist_request>& request);
};

} // namespace tav
