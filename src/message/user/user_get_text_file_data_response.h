// Opens a download: `remaining` bytes follow the frame, in chunks.
#pragma once

#include "message/user/user_text_file_response.h"

#include <cstdint>
#include <memory>

namespace tav {

class user_get_text_file_data_request;

class user_get_text_file_data_response final : public message_codec<user_get_text_file_data_response, user_text_file_response>
{
public:
    // On the wire: never renumber.
    static constexpr data_type message_type = data_type::get_text_file_data;

    std::uint64_t remaining = 0;

    static constexpr auto wire()
    {
        return fields<user_get_text_file_data_response, user_text_file_response>(&user_get_text_file_data_response::remaining);
    }

    user_get_text_file_data_response();
    explicit user_get_text_file_data_response(const std::shared_ptr<user_get_text_file_data_request>& request);
};

} // namespace tav
