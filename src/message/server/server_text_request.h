// Base of the requests about one server text (area 6): the text's id after the request part.
// Concrete but never sent on its own; valid only with a text id.
#pragma once

#include "message/server/server_request.h"
#include "message/message_codec.h"

#include <cstdint>
#include <memory>

namespace tav {

class server_text_request : public message_codec<server_text_request, server_request>
{
public:
    // The server text; 0 only where a leaf says so.
    std::uint64_t text_id = 0;

    static constexpr auto wire()
    {
        return fields<server_text_request, server_request>(
            non_zero(&server_text_request::text_id));
    }

    explicit server_text_request(data_type type);
};

} // namespace tav
