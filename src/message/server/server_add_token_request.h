// Registers the push token of the caller's device (type 1003) with its platform code. Always
// valid: an empty token is stored like any other.
#pragma once

#include "message/server/server_request.h"

#include <cstdint>
#include <string>

namespace tav {

class server_add_token_request final : public message_codec<server_add_token_request, server_request>
{
public:
    // On the wire: never renumber.
    static constexpr data_type message_type = data_type::add_token;

    std::uint8_t platform = 0;
    std::string token;

    static constexpr auto wire()
    {
        return fields<server_add_token_request, server_request>(&server_add_token_request::platform,
                                                                &server_add_token_request::token);
    }

    server_add_token_request();
};

} // namespace tav
