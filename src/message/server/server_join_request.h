// A client that finished the handshake joins the server (type 1): its display name and avatar
// for its user row and, when the device has one, its push token with the platform code.
// Not valid with a name over 32 bytes or a token over the token request's bound. Built by the
// factory; read by the join command.
#pragma once

#include "message/server/server_add_token_request.h"
#include "message/server/server_request.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace tav {

class server_join_request final : public message_codec<server_join_request, server_request>
{
public:
    // On the wire: never renumber.
    static constexpr data_type message_type = data_type::join;
    static constexpr std::size_t max_name_bytes = 32;

    // Display name, at most `max_name_bytes`; may be empty.
    std::string name;
    // The device's push token, at most `server_add_token_request::max_token_bytes`; empty
    // when it has none.
    std::string token;
    // Carried for the client; the server never reads it.
    std::uint32_t client_value = 0;
    std::uint8_t avatar = 0;
    // Platform code stored with the token.
    std::uint8_t platform = 0;

    // On the wire (never reorder): not the order the fields are declared in.
    static constexpr auto wire()
    {
        return fields<server_join_request, server_request>(&server_join_request::avatar,
                                                           length_at_most(&server_join_request::token,
                                                                          server_add_token_request::max_token_bytes),
                                                           &server_join_request::client_value,
                                                           length_at_most(&server_join_request::name, max_name_bytes),
                                                           &server_join_request::platform);
    }

    server_join_request();
};

} // namespace tav
