// The server's icon and image files, each empty when the server has none or the stored
// file cannot be read.
#pragma once

#include "message/server/server_response.h"

#include <cstdint>
#include <memory>
#include <string>

namespace tav {

class server_get_image_response final : public message_codec<server_get_image_response, server_response>
{
public:
    // On the wire: never renumber.
    static constexpr data_type message_type = data_type::get_image;

    std::string icon;
    std::string image;

    static constexpr auto wire()
    {
        return fields<server_get_image_response, server_response>(&server_get_image_response::icon,
                                                                  &server_get_image_response::image);
    }

    server_get_image_response();
    explicit server_get_image_response(const std::shared_ptr<data_request>& request);
};

} // namespace tav
