// The answer to a role revoke (type 3004): the request's channel and role.
#pragma once

#include "message/channel/channel_role_response.h"

#include <cstdint>
#include <memory>

namespace tav {

class channel_role_request;

class channel_remove_role_response final : public message_codec<channel_remove_role_response, channel_role_response>
{
public:
    // On the wire: never renumber.
    static constexpr data_type message_type = data_type::remove_role;

    static constexpr auto wire() { return fields<channel_remove_role_response, channel_role_response>(); }

    channel_remove_role_response();
    explicit channel_remove_role_response(const std::shared_ptr<channel_role_request>& request);
};

} // namespace tav
