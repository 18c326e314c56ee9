// Base of the responses about one server text: the text's id after the response part, copied
// from a server_text_request when made from one. Valid only with status 0 and a text id.
#pragma once

#include "message/server/server_response.h"
#include "message/message_codec.h"

#include <cstdint>
#include <memory>

namespace tav {

class server_text_response : public message_codec<server_text_response, server_response>
{
public:
    std::uint64_t text_id = 0;

    static constexpr auto wire()
    {
        return fields<server_text_response, server_response>(
            non_zero(&server_text_response::text_id));
    }

    explicit server_text_response(data_type type);
    // Copies the ids of a server_text_request; another request leaves them 0.
    explicit server_text_response(const std::shared_ptr<data_request>& request);
};

} // namespace tav
