// The answer to one attachment header, and again after its bytes: how many bytes to send.
#pragma once

#include "message/server/server_text_file_response.h"

#include <cstdint>
#include <memory>

namespace tav {

class server_add_text_file_response final
    : public message_codec<server_add_text_file_response, server_text_file_response>
{
public:
    static constexpr data_type message_type = data_type::add_text_file;

    // Bytes the client is to send next; 0 when the stored file is complete.
    std::uint64_t remaining = 0;

    static constexpr auto wire()
    {
        return fields<server_add_text_file_response, server_text_file_response>(
            &server_add_text_file_response::remaining);
    }

    server_add_text_file_response();
    explicit server_add_text_file_response(const std::shared_ptr<data_request>& request);
};

} // namespace tav
