// Type 3001: takes a user off the server's blacklist, which holds user hashes.
#pragma once

#include "message/user/user_request.h"

#include <cstdint>

namespace tav {

class user_remove_blacklist_request final : public message_codec<user_remove_blacklist_request, user_request>
{
public:
    // On the wire: never renumber.
    static constexpr data_type message_type = data_type::remove_blacklist;

    static constexpr auto wire() { return fields<user_remove_blacklist_request, user_request>(); }

    user_remove_blacklist_request();
};

} // namespace tav
