// The attachment's record; null when there is none.
#pragma once

#include "message/user/user_text_file_response.h"

#include <cstdint>
#include <memory>

namespace tav {

class file_data;
class user_get_text_file_request;

class user_get_text_file_response final : public message_codec<user_get_text_file_response, user_text_file_response>
{
public:
    // On the wire: never renumber.
    static constexpr data_type message_type = data_type::get_text_file;

    std::shared_ptr<file_data> file;

    static constexpr auto wire()
    {
        return fields<user_get_text_file_response, user_text_file_response>(&user_get_text_file_response::file);
    }

    user_get_text_file_response();
    explicit user_get_text_file_response(const std::shared_ptr<user_get_text_file_request>& request);
};

} // namespace tav
