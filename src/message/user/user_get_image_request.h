// Reads one user's stored profile image, whole (type 4011).
#pragma once

#include "message/user/user_request.h"

#include <cstdint>

namespace tav {

class user_get_image_request final : public message_codec<user_get_image_request, user_request>
{
public:
    // On the wire: never renumber.
    static constexpr data_type message_type = data_type::get_image;

    static constexpr auto wire() { return fields<user_get_image_request, user_request>(); }

    user_get_image_request();
};

} // namespace tav
