// Base of the answers to the role grant and revoke requests: the request's role. Made from
// the request; valid only with status 0, a channel and a role.
#pragma once

#include "message/channel/channel_response.h"

#include <cstdint>
#include <memory>

namespace tav {

class channel_role_request;

class channel_role_response : public message_codec<channel_role_response, channel_response>
{
public:

    std::uint64_t role_id = 0;

    static constexpr auto wire()
    {
        return fields<channel_role_response, channel_response>(non_zero(&channel_role_response::role_id));
    }

    explicit channel_role_response(data_type type);
    explicit channel_role_response(const std::shared_ptr<channel_role_request>& request);
};

} // namespace tav
