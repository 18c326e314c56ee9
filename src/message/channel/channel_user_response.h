// Base of the answers to the member add and remove requests: the request's user. Made from
// the request; valid only with status 0, a channel and a user.
#pragma once

#include "message/channel/channel_response.h"

#include <cstdint>
#include <memory>

namespace tav {

class channel_user_request;

class channel_user_response : public message_codec<channel_user_response, channel_response>
{
public:

    std::uint64_t user_id = 0;

    static constexpr auto wire()
    {
        return fields<channel_user_response, channel_response>(non_zero(&channel_user_response::user_id));
    }

    explicit channel_user_response(data_type type);
    explicit channel_user_response(const std::shared_ptr<channel_user_request>& request);
};

} // namespace tav
