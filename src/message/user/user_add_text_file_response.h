// How many bytes of an attachment the server still has to receive; 0 when the stored file is whole.
#pragma once

#include "message/user/user_text_file_response.h"

#include <cstdint>
#include <memory>

namespace tav {

class user_add_text_file_request;

class user_add_text_file_response final : public message_codec<user_add_text_file_response, user_text_file_response>
{
public:
    // On the wire: never renumber.
    static constexpr data_type message_type = data_type::add_text_file;

    std::uint64_t remaining = 0;

    static constexpr auto wire()
    {
        return fields<user_add_text_file_response, user_text_file_response>(&user_add_text_file_response::remaining);
    }

    user_add_text_file_response();
    explicit user_add_text_file_response(const std::shared_ptr<user_add_text_file_request>& request);
};

} // namespace tav
