// A user request about one attachment of a direct text: the text base plus the attachment's
// `user_text_file` row id. Not valid without it.
#pragma once

#include "message/user/user_text_request.h"

#include <cstdint>

namespace tav {

class user_text_file_request : public message_codec<user_text_file_request, user_text_request>
{
public:
    std::uint64_t file_id = 0;

    static constexpr auto wire()
    {
        return fields<user_text_file_request, user_text_request>(non_zero(&user_text_file_request::file_id));
    }

    explicit user_text_file_request(data_type type);
};

} // namespace tav
