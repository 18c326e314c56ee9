// The answer to a channel removal (type 3000): the request's channel.
#pragma once

#include "message/channel/channel_response.h"

#include <cstdint>
#include <memory>

namespace tav {

class channel_request;

class channel_remove_response final : public message_codec<channel_remove_response, channel_response>
{
public:
    // On the wire: never renumber.
    static constexpr data_type message_type = data_type::remove;

    static constexpr auto wire() { return fields<channel_remove_response, channel_response>(); }

    channel_remove_response();
    explicit channel_remove_response(const std::shared_ptr<channel_request>& request);
};

} // namespace tav
