// Reads the preview image of one of the caller's attachments (type 4018).
#pragma once

#include "message/server/server_text_file_request.h"

#include <cstdint>

namespace tav {

class server_get_text_file_image_request final
    : public message_codec<server_get_text_file_image_request, server_text_file_request>
{
public:
    static constexpr data_type message_type = data_type::get_text_file_image;

    static constexpr auto wire() { return fields<server_get_text_file_image_request, server_text_file_request>(); }

    server_get_text_file_image_request();
};

} // namespace tav
