// A user removes every server text it owns (type 3006); names nothing.
#pragma once

#include "message/server/server_request.h"

#include <cstdint>

namespace tav {

class server_remove_texts_request final : public message_codec<server_remove_texts_request, server_request>
{
public:
    static constexpr data_type message_type = data_type::remove_texts;

    static constexpr auto wire() { return fields<server_remove_texts_request, server_request>(); }

    server_remove_texts_request();
};

} // namespace tav
