// The answer to a stream request; with status 0, `remaining` bytes follow in chunk frames.
#pragma once

#include "message/server/server_text_file_response.h"

#include <cstdint>
#include <memory>

namespace tav {

class server_get_text_file_data_response final
    : public message_codec<server_get_text_file_data_response, server_text_file_response>
{
public:
    static constexpr data_type message_type = data_type::get_text_file_data;

    // Bytes of the file that follow this response as raw chunk frames; 0 on a refusal.
    std::uint64_t remaining = 0;

    static constexpr auto wire()
    {
        return fields<server_get_text_file_data_response, server_text_file_response>(
            &server_get_text_file_data_response::remaining);
    }

    server_get_text_file_data_response();
    explicit server_get_text_file_data_response(const std::shared_ptr<data_request>& request);
};

} // namespace tav
