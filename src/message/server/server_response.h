// Base of every response of the server area (kind 2, area 6): one more array level around
// the response part. A command makes its response from the request it answers, which
// carries the request's id, type and padding. Valid only with status 0.
#pragma once

#include "message/data_response.h"
#include "message/message_codec.h"

#include <cstdint>
#include <memory>

namespace tav {

class server_response : public message_codec<server_response, data_response>
{
public:
    static constexpr data_area message_area = data_area::server;

    static constexpr auto wire() { return fields<server_response, data_response>(); }

    explicit server_response(data_type type);
    explicit server_response(const std::shared_ptr<data_request>& request);
};

} // namespace tav
