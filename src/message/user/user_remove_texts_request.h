// Deletes the whole direct conversation with a user (type 3006).
#pragma once

#include "message/user/user_request.h"

#include <cstdint>

namespace tav {

class user_remove_texts_request final : public message_codec<user_remove_texts_request, user_request>
{
public:
    // On the wire: never renumber.
    static constexpr data_type message_type = data_type::remove_texts;

    static constexpr auto wire() { return fields<user_remove_texts_request, user_request>(); }

    user_remove_texts_request();
};

} // namespace tav
