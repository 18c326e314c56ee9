// Lists the users the caller has direct texts with (type 4003). No fields: the caller is the
// connection's user.
#pragma once

#include "message/server/server_request.h"

#include <cstdint>

namespace tav {

class server_get_chats_request final : public message_codec<server_get_chats_request, server_request>
{
public:
    // On the wire: never renumber.
    static constexpr data_type message_type = data_type::get_chats;

    static constexpr auto wire() { return fields<server_get_chats_request, server_request>(); }

    server_get_chats_request();
};

} // namespace tav
