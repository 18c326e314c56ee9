// Registers the push token of the caller's device (type 1003) with its platform code. Not
// valid with a token over `max_token_bytes`; an empty token is stored like any other.
#pragma once

#include "message/server/server_request.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace tav {

class server_add_token_request final : public message_codec<server_add_token_request, server_request>
{
public:
    // On the wire: never renumber.
    static constexpr data_type message_type = data_type::add_token;
    // A push token as the gateways issue them is a few hundred bytes at most; also the bound
    // of the join's token.
    static constexpr std::size_t max_token_bytes = 512;

    std::uint8_t platform = 0;
    std::string token;

    static constexpr auto wire()
    {
        return fields<server_add_token_request, server_request>(&server_add_token_request::platform,
                                                                length_at_most(&server_add_token_request::token,
                                                                               max_token_bytes));
    }

    server_add_token_request();
};

} // namespace tav
