// The folder's image, whole; empty when it has none or when refused.
#pragma once

#include "message/room/room_folder_response.h"

#include <cstdint>
#include <memory>
#include <string>

namespace tav {

class room_get_folder_image_request;

class room_get_folder_image_response final : public message_codec<room_get_folder_image_response, room_folder_response>
{
public:
    // On the wire: never renumber.
    static constexpr data_type message_type = data_type::get_folder_image;

    std::string image;

    static constexpr auto wire()
    {
        return fields<room_get_folder_image_response, room_folder_response>(&room_get_folder_image_response::image);
    }

    room_get_folder_image_response();
    explicit room_get_folder_image_response(const std::shared_ptr<room_get_folder_image_request>& request);
};

} // namespace tav
