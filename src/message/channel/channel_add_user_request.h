// Makes a user a member of a secret channel (type 1012). Valid with a channel and a user.
#pragma once

#include "message/channel/channel_user_request.h"

#include <cstdint>

namespace tav {

class channel_add_user_request final : public message_codec<channel_add_user_request, channel_user_request>
{
public:
    // On the wire: never renumber.
    static constexpr data_type message_type = data_type::add_user;

    static constexpr auto wire() { return fields<channel_add_user_request, channel_user_request>(); }

    channel_add_user_request();
};

} // namespace tav
