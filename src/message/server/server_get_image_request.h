// Fetches the server's stored icon and image files whole (type 4011). No fields.
#pragma once

#include "message/server/server_request.h"

#include <cstdint>

namespace tav {

class server_get_image_request final : public message_codec<server_get_image_request, server_request>
{
public:
    // On the wire: never renumber.
    static constexpr data_type message_type = data_type::get_image;

    static constexpr auto wire() { return fields<server_get_image_request, server_request>(); }

    server_get_image_request();
};

} // namespace tav
