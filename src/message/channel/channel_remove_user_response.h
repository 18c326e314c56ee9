// The answer to a member removal (type 3007): the request's channel and user.
#pragma once

#include "message/channel/channel_user_response.h"

#include <cstdint>
#include <memory>

namespace tav {

class channel_user_request;

class channel_remove_user_response final : public message_codec<channel_remove_user_response, channel_user_response>
{
public:
    // On the wire: never renumber.
    static constexpr data_type message_type = data_type::remove_user;

    static constexpr auto wire() { return fields<channel_remove_user_response, channel_user_response>(); }

    channel_remove_user_response();
    explicit channel_remove_user_response(const std::shared_ptr<channel_user_request>& request);
};

} // namespace tav
