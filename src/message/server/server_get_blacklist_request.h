// Reads the server's blacklist of user hashes (type 4001). No fields; answered only to a
// user who may administer the server.
#pragma once

#include "message/server/server_request.h"

#include <cstdint>

namespace tav {

class server_get_blacklist_request final : public message_codec<server_get_blacklist_request, server_request>
{
public:
    // On the wire: never renumber.
    static constexpr data_type message_type = data_type::get_blacklist;

    static constexpr auto wire() { return fields<server_get_blacklist_request, server_request>(); }

    server_get_blacklist_request();
};

} // namespace tav
