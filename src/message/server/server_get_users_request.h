// Pages through the server's users (type 4020) in the mode the flag bits choose, tested in
// the order top role, all roles, recent; plain without any. Always valid.
#pragma once

#include "message/server/server_request.h"

#include <cstdint>
#include <string>

namespace tav {

class server_get_users_request final : public message_codec<server_get_users_request, server_request>
{
public:
    // On the wire: never renumber.
    static constexpr data_type message_type = data_type::get_users;
    // Flags bits choosing the listing mode. On the wire: never renumber.
    static constexpr std::uint32_t flag_recent = 0x2;
    static constexpr std::uint32_t flag_top_role = 0x4;
    static constexpr std::uint32_t flag_all_roles = 0x8;

    // Carried; the server never reads it.
    std::string text;
    // Rows skipped before the page; not used in the recent mode.
    std::uint64_t offset = 0;

    static constexpr auto wire()
    {
        return fields<server_get_users_request, server_request>(&server_get_users_request::text,
                                                                &server_get_users_request::offset);
    }

    server_get_users_request();
};

} // namespace tav
