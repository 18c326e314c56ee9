// Streams one of the caller's attachments from an offset (type 4017); `size` comes before
// `offset` on the wire.
#pragma once

#include "message/server/server_text_file_request.h"

#include <cstdint>

namespace tav {

class server_get_text_file_data_request final
    : public message_codec<server_get_text_file_data_request, server_text_file_request>
{
public:
    static constexpr data_type message_type = data_type::get_text_file_data;

    // Chunk size: the most bytes one streamed frame carries (clamped by the server).
    std::uint32_t size = 0;
    // The first byte of the stored file to send.
    std::uint64_t offset = 0;

    static constexpr auto wire()
    {
        return fields<server_get_text_file_data_request, server_text_file_request>(
            non_zero(&server_get_text_file_data_request::size), &server_get_text_file_data_request::offset);
    }

    server_get_text_file_data_request();
};

} // namespace tav
