// One user's profile image, whole; empty when the user has none.
#pragma once

#include "message/user/user_response.h"

#include <cstdint>
#include <memory>
#include <string>

namespace tav {

class user_get_image_request;

class user_get_image_response final : public message_codec<user_get_image_response, user_response>
{
public:
    // On the wire: never renumber.
    static constexpr data_type message_type = data_type::get_image;

    std::string image;

    static constexpr auto wire()
    {
        return fields<user_get_image_response, user_response>(&user_get_image_response::image);
    }

    user_get_image_response();
    explicit user_get_image_response(const std::shared_ptr<user_get_image_request>& request);
};

} // namespace tav
