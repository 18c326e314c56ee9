// The answer to a channel edit (type 2000): the request's channel.
#pragma once

#include "message/channel/channel_response.h"

#include <cstdint>
#include <memory>

namespace tav {

class channel_request;

class channel_edit_response final : public message_codec<channel_edit_response, channel_response>
{
public:
    // On the wire: never renumber.
    static constexpr data_type message_type = data_type::edit;

    static constexpr auto wire() { return fields<channel_edit_response, channel_response>(); }

    channel_edit_response();
    explicit channel_edit_response(const std::shared_ptr<channel_request>& request);
};

} // namespace tav
