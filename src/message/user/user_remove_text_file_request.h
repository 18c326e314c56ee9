// Removing one attachment (type 3010, which has no name): built by the factory, answered by no command.
#pragma once

#include "message/user/user_text_file_request.h"

#include <cstdint>

namespace tav {

class user_remove_text_file_request final : public message_codec<user_remove_text_file_request, user_text_file_request>
{
public:
    // On the wire: never renumber.
    static constexpr data_type message_type = static_cast<data_type>(3010);

    static constexpr auto wire() { return fields<user_remove_text_file_request, user_text_file_request>(); }

    user_remove_text_file_request();
};

} // namespace tav
