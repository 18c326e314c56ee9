// The ping (type 3): a device collects the notifications stored for it that are newer than
// `since`, and acknowledges the older ones, which the server then drops. Accepted over TCP
// and over UDP; never refused as invalid.
#pragma once

#include "message/server/server_request.h"

#include <cstdint>

namespace tav {

class server_ping_request final : public message_codec<server_ping_request, server_request>
{
public:
    static constexpr data_type message_type = data_type::ping;

    // Milliseconds since the Unix epoch of the newest notification the client holds; 0 for none.
    std::uint64_t since = 0;

    static constexpr auto wire() { return fields<server_ping_request, server_request>(&server_ping_request::since); }

    server_ping_request();
};

} // namespace tav
