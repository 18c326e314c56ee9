// The channels the caller may see, each with its rooms and the caller's unread counts; an
// entry may be null.
#pragma once

#include "message/server/server_response.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace tav {

class channel_data;

class server_get_channels_response final : public message_codec<server_get_channels_response, server_response>
{
public:
    // On the wire: never renumber.
    static constexpr data_type message_type = data_type::get_channels;

    std::vector<std::shared_ptr<channel_data>> channels;

    static constexpr auto wire()
    {
        return fields<server_get_channels_response, server_response>(&server_get_channels_response::channels);
    }

    server_get_channels_response();
    explicit server_get_channels_response(const std::shared_ptr<data_request>& request);

    // True when the list holds no entry, whatever the status.
    bool empty() const override;
};

} // namespace tav
