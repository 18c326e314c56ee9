// Base of every response of the channel area (kind 2, area 1): the channel of the request it
// answers (the new channel's id for an add). A command makes it from its request when it
// starts, so a refusal still names the request's type and channel. Valid only with status 0.
#pragma once

#include "message/data_response.h"
#include "message/message_codec.h"

#include <cstdint>
#include <memory>

namespace tav {

class channel_request;

class channel_response : public message_codec<channel_response, data_response>
{
public:
    static constexpr data_area message_area = data_area::channel;

    std::uint64_t channel_id = 0;

    static constexpr auto wire()
    {
        return fields<channel_response, data_response>(non_zero(&channel_response::channel_id));
    }

    explicit channel_response(data_type type);
    explicit channel_response(const std::shared_ptr<channel_request>& request);
};

} // namespace tav
