// The answer to a channel creation (type 1000): after success its channel id is the new
// channel's, which the add command writes there after the insert.
#pragma once

#include "message/channel/channel_response.h"

#include <cstdint>
#include <memory>

namespace tav {

class channel_request;

class channel_add_response final : public message_codec<channel_add_response, channel_response>
{
public:
    // On the wire: never renumber.
    static constexpr data_type message_type = data_type::add;

    static constexpr auto wire() { return fields<channel_add_response, channel_response>(); }

    channel_add_response();
    explicit channel_add_response(const std::shared_ptr<channel_request>& request);
};

} // namespace tav
