// The server's record for the caller; null when the server row could not be read. A null
// record is still valid with status 0.
#pragma once

#include "message/server/server_response.h"

#include <cstdint>
#include <memory>

namespace tav {

class server_data;

class server_get_response final : public message_codec<server_get_response, server_response>
{
public:
    // On the wire: never renumber.
    static constexpr data_type message_type = data_type::get;

    std::shared_ptr<server_data> server;

    static constexpr auto wire() { return fields<server_get_response, server_response>(&server_get_response::server); }

    server_get_response();
    explicit server_get_response(const std::shared_ptr<data_request>& request);
};

} // namespace tav
