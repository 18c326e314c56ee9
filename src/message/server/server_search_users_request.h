// Finds the active users whose name or base-58 hash contains `text` (type 5004). Not valid
// with an empty text. The mode bits sit one lower than the listing's.
#pragma once

#include "message/server/server_request.h"

#include <cstdint>
#include <string>

namespace tav {

class server_search_users_request final : public message_codec<server_search_users_request, server_request>
{
public:
    // On the wire: never renumber.
    static constexpr data_type message_type = data_type::search_users;
    // Flags bits choosing the entries' roles. On the wire: never renumber.
    static constexpr std::uint32_t flag_top_role = 0x2;
    static constexpr std::uint32_t flag_all_roles = 0x4;

    std::string text;
    // Carried; the server never reads it.
    std::uint64_t offset = 0;

    static constexpr auto wire()
    {
        return fields<server_search_users_request, server_request>(not_empty(&server_search_users_request::text),
                                                                   &server_search_users_request::offset);
    }

    server_search_users_request();
};

} // namespace tav
