// Reads one of the caller's server texts with its attachments (type 4016).
#pragma once

#include "message/server/server_text_request.h"

#include <cstdint>

namespace tav {

class server_get_text_request final : public message_codec<server_get_text_request, server_text_request>
{
public:
    static constexpr data_type message_type = data_type::get_text;

    static constexpr auto wire() { return fields<server_get_text_request, server_text_request>(); }

    server_get_text_request();
};

} // namespace tav
