// The preview image of one attachment, whole.
#pragma once

#include "message/server/server_text_file_response.h"

#include <cstdint>
#include <memory>
#include <string>

namespace tav {

class server_get_text_file_image_response final
    : public message_codec<server_get_text_file_image_response, server_text_file_response>
{
public:
    static constexpr data_type message_type = data_type::get_text_file_image;

    // The whole stored preview; empty when there is none.
    std::string image;

    static constexpr auto wire()
    {
        return fields<server_get_text_file_image_response, server_text_file_response>(
            &server_get_text_file_image_response::image);
    }

    server_get_text_file_image_response();
    explicit server_get_text_file_image_response(const std::shared_ptr<data_request>& request);
};

} // namespace tav
