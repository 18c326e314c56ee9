// Deletes one direct text (type 3005).
#pragma once

#include "message/user/user_text_request.h"

#include <cstdint>

namespace tav {

class user_remove_text_request final : public message_codec<user_remove_text_request, user_text_request>
{
public:
    // On the wire: never renumber.
    static constexpr data_type message_type = data_type::remove_text;

    static constexpr auto wire() { return fields<user_remove_text_request, user_text_request>(); }

    user_remove_text_request();
};

} // namespace tav
