// Base of the responses about one attachment: the attachment's id after the text base, copied
// (with the text's) from a server_text_file_request. Valid only with status 0 and both ids.
#pragma once

#include "message/server/server_text_response.h"
#include "message/message_codec.h"

#include <cstdint>
#include <memory>

namespace tav {

class server_text_file_response : public message_codec<server_text_file_response, server_text_response>
{
public:
    std::uint64_t text_file_id = 0;

    static constexpr auto wire()
    {
        return fields<server_text_file_response, server_text_response>(
            non_zero(&server_text_file_response::text_file_id));
    }

    explicit server_text_file_response(data_type type);
    // Copies the ids of a server_text_file_request; another request leaves them 0.
    explicit server_text_file_response(const std::shared_ptr<data_request>& request);
};

} // namespace tav
