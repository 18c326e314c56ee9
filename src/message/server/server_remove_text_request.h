// The owner removes one server text (type 3005), its attachments and mentions with it.
#pragma once

#include "message/server/server_text_request.h"

#include <cstdint>

namespace tav {

class server_remove_text_request final : public message_codec<server_remove_text_request, server_text_request>
{
public:
    static constexpr data_type message_type = data_type::remove_text;

    static constexpr auto wire() { return fields<server_remove_text_request, server_text_request>(); }

    server_remove_text_request();
};

} // namespace tav
