// A user response about one attachment of a direct text: the text base plus the attachment's id.
// Not valid without it.
#pragma once

#include "message/user/user_text_response.h"

#include <cstdint>
#include <memory>

namespace tav {

class user_text_file_request;

class user_text_file_response : public message_codec<user_text_file_response, user_text_response>
{
public:
    std::uint64_t file_id = 0;

    static constexpr auto wire()
    {
        return fields<user_text_file_response, user_text_response>(non_zero(&user_text_file_response::file_id));
    }

    explicit user_text_file_response(data_type type);
    // Built from the request: its id, area, type and padding and the ids it names.
    explicit user_text_file_response(const std::shared_ptr<user_text_file_request>& request);
};

} // namespace tav
