// The answer to a token registration: the status alone.
#pragma once

#include "message/server/server_response.h"

#include <cstdint>
#include <memory>

namespace tav {

class server_add_token_response final : public message_codec<server_add_token_response, server_response>
{
public:
    // On the wire: never renumber.
    static constexpr data_type message_type = data_type::add_token;

    static constexpr auto wire() { return fields<server_add_token_response, server_response>(); }

    server_add_token_response();
    explicit server_add_token_response(const std::shared_ptr<data_request>& request);
};

} // namespace tav
