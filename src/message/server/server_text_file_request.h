// Base of the requests about one attachment of a server text: the attachment's id after the
// text base. Valid only with both ids.
#pragma once

#include "message/server/server_text_request.h"
#include "message/message_codec.h"

#include <cstdint>
#include <memory>

namespace tav {

class server_text_file_request : public message_codec<server_text_file_request, server_text_request>
{
public:
    // The attachment.
    std::uint64_t text_file_id = 0;

    static constexpr auto wire()
    {
        return fields<server_text_file_request, server_text_request>(
            non_zero(&server_text_file_request::text_file_id));
    }

    explicit server_text_file_request(data_type type);
};

} // namespace tav
