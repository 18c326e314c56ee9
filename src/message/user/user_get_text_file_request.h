// Reads the record of one attachment of a direct text (type 4025).
#pragma once

#include "message/user/user_text_file_request.h"

#include <cstdint>

namespace tav {

class user_get_text_file_request final : public message_codec<user_get_text_file_request, user_text_file_request>
{
public:
    // On the wire: never renumber.
    static constexpr data_type message_type = data_type::get_text_file;

    static constexpr auto wire() { return fields<user_get_text_file_request, user_text_file_request>(); }

    user_get_text_file_request();
};

} // namespace tav
