// The answer to a ping: the notifications still stored for the device, oldest first, each
// embedded whole as [header, body] (no padding inside the list). The entries are shared
// with the device's ring and never changed. Reading rebuilds every entry through the
// factory: an entry the factory does not build (an unknown area) is an empty pointer, and
// an entry it refuses abandons the whole response with the factory's exception.
#pragma once

#include "message/server/server_response.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace tav {

class server_ping_response final : public message_codec<server_ping_response, server_response>
{
public:
    static constexpr data_type message_type = data_type::ping;

    std::vector<std::shared_ptr<data>> messages;

    static constexpr auto wire()
    {
        return fields<server_ping_response, server_response>(&server_ping_response::messages);
    }

    server_ping_response();
    explicit server_ping_response(const std::shared_ptr<data_request>& request);

    bool empty() const override { return messages.empty(); }
};

} // namespace tav
