// Reads one user's profile record (type 4000).
#pragma once

#include "message/user/user_request.h"

#include <cstdint>

namespace tav {

class user_get_request final : public message_codec<user_get_request, user_request>
{
public:
    // On the wire: never renumber.
    static constexpr data_type message_type = data_type::get;

    static constexpr auto wire() { return fields<user_get_request, user_request>(); }

    user_get_request();
};

} // namespace tav
