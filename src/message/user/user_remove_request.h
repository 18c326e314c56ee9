// Deactivates a user (type 3000); the user's next request or join undoes it.
#pragma once

#include "message/user/user_request.h"

#include <cstdint>

namespace tav {

class user_remove_request final : public message_codec<user_remove_request, user_request>
{
public:
    // On the wire: never renumber.
    static constexpr data_type message_type = data_type::remove;

    static constexpr auto wire() { return fields<user_remove_request, user_request>(); }

    user_remove_request();
};

} // namespace tav
