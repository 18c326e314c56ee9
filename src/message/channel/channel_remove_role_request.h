// Revokes a role's sight of a secret channel (type 3004). Valid with a channel and a role.
#pragma once

#include "message/channel/channel_role_request.h"

#include <cstdint>

namespace tav {

class channel_remove_role_request final : public message_codec<channel_remove_role_request, channel_role_request>
{
public:
    // On the wire: never renumber.
    static constexpr data_type message_type = data_type::remove_role;

    static constexpr auto wire() { return fields<channel_remove_role_request, channel_role_request>(); }

    channel_remove_role_request();
};

} // namespace tav
