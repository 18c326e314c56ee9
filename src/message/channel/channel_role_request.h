// Base of the requests that grant or revoke a role's sight of a secret channel: the role.
// Not valid without a channel and a role.
#pragma once

#include "message/channel/channel_request.h"

#include <cstdint>

namespace tav {

class channel_role_request : public message_codec<channel_role_request, channel_request>
{
public:

    std::uint64_t role_id = 0;

    static constexpr auto wire()
    {
        return fields<channel_role_request, channel_request>(non_zero(&channel_role_request::role_id));
    }

    explicit channel_role_request(data_type type);
};

} // namespace tav
