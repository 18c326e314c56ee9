// Ends a user's membership of a secret channel (type 3007). Valid with a channel and a user.
#pragma once

#include "message/channel/channel_user_request.h"

#include <cstdint>

namespace tav {

class channel_remove_user_request final : public message_codec<channel_remove_user_request, channel_user_request>
{
public:
    // On the wire: never renumber.
    static constexpr data_type message_type = data_type::remove_user;

    static constexpr auto wire() { return fields<channel_remove_user_request, channel_user_request>(); }

    channel_remove_user_request();
};

} // namespace tav
