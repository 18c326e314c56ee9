// Reads the server's whitelist of user hashes (type 4021). No fields; answered only to a
// user who may administer the server.
#pragma once

#include "message/server/server_request.h"

#include <cstdint>

namespace tav {

class server_get_whitelist_request final : public message_codec<server_get_whitelist_request, server_request>
{
public:
    // On the wire: never renumber.
    static constexpr data_type message_type = data_type::get_whitelist;

    static constexpr auto wire() { return fields<server_get_whitelist_request, server_request>(); }

    server_get_whitelist_request();
};

} // namespace tav
