// Reads the server's record as the caller sees it (type 4000). No fields; any user may ask.
#pragma once

#include "message/server/server_request.h"

#include <cstdint>

namespace tav {

class server_get_request final : public message_codec<server_get_request, server_request>
{
public:
    // On the wire: never renumber.
    static constexpr data_type message_type = data_type::get;

    static constexpr auto wire() { return fields<server_get_request, server_request>(); }

    server_get_request();
};

} // namespace tav
