// A channel's image (type 4011): the stored file's bytes, empty when there is none.
#pragma once

#include "message/channel/channel_response.h"

#include <cstdint>
#include <memory>
#include <string>

namespace tav {

class channel_request;

class channel_get_image_response final : public message_codec<channel_get_image_response, channel_response>
{
public:
    // On the wire: never renumber.
    static constexpr data_type message_type = data_type::get_image;

    std::string image;

    static constexpr auto wire()
    {
        return fields<channel_get_image_response, channel_response>(&channel_get_image_response::image);
    }

    channel_get_image_response();
    explicit channel_get_image_response(const std::shared_ptr<channel_request>& request);
};

} // namespace tav
