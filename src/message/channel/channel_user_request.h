// Base of the requests that add or remove a member of a secret channel: the user concerned.
// Not valid without a channel and a user.
#pragma once

#include "message/channel/channel_request.h"

#include <cstdint>

namespace tav {

class channel_user_request : public message_codec<channel_user_request, channel_request>
{
public:

    std::uint64_t user_id = 0;

    static constexpr auto wire()
    {
        return fields<channel_user_request, channel_request>(non_zero(&channel_user_request::user_id));
    }

    explicit channel_user_request(data_type type);
};

} // namespace tav
