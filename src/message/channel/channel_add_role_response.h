// The answer to a role grant (type 1007): the request's channel and role.
#pragma once

#include "message/channel/channel_role_response.h"

#include <cstdint>
#include <memory>

namespace tav {

class channel_role_request;

class channel_add_role_response final : public message_codec<channel_add_role_response, channel_role_response>
{
public:
    // On the wire: never renumber.
    static constexpr data_type message_type = data_type::add_role;

    static constexpr auto wire() { return fields<channel_add_role_response, channel_role_response>(); }

    channel_add_role_response();
    explicit channel_add_role_response(const std::shared_ptr<channel_role_request>& request);
};

} // namespace tav
