// The channel read (type 4000): its record, null until the command sets it (packed as nil).
// The record is shared, never copied when packed.
#pragma once

#include "message/channel/channel_response.h"

#include <cstdint>
#include <memory>

namespace tav {

class channel_data;
class channel_request;

class channel_get_response final : public message_codec<channel_get_response, channel_response>
{
public:
    // On the wire: never renumber.
    static constexpr data_type message_type = data_type::get;

    std::shared_ptr<channel_data> channel;

    static constexpr auto wire()
    {
        return fields<channel_get_response, channel_response>(&channel_get_response::channel);
    }

    channel_get_response();
    explicit channel_get_response(const std::shared_ptr<channel_request>& request);
};

} // namespace tav
