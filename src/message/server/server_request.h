// Base of every request of the server area (kind 1, area 6): one more array level around
// the request part, nothing else. Never sent on its own; a request class derives from
// `message_codec<its class, server_request>`.
#pragma once

#include "message/data_request.h"
#include "message/message_codec.h"

#include <cstdint>

namespace tav {

class server_request : public message_codec<server_request, data_request>
{
public:
    static constexpr data_area message_area = data_area::server;

    static constexpr auto wire() { return fields<server_request, data_request>(); }

    explicit server_request(data_type type);
};

} // namespace tav
