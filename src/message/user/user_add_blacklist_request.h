// Type 1001: puts a user on the server's blacklist, which holds user hashes.
#pragma once

#include "message/user/user_request.h"

#include <cstdint>

namespace tav {

class user_add_blacklist_request final : public message_codec<user_add_blacklist_request, user_request>
{
public:
    // On the wire: never renumber.
    static constexpr data_type message_type = data_type::add_blacklist;

    static constexpr auto wire() { return fields<user_add_blacklist_request, user_request>(); }

    user_add_blacklist_request();
};

} // namespace tav
