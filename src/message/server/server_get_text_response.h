// One server text with its attachments in `files`; valid with status 0 and a text id, even
// when `text` is null.
#pragma once

#include "message/server/server_text_response.h"

#include <cstdint>
#include <memory>

namespace tav {

class text_data;

class server_get_text_response final : public message_codec<server_get_text_response, server_text_response>
{
public:
    static constexpr data_type message_type = data_type::get_text;

    // Null unless the caller owns the text.
    std::shared_ptr<text_data> text;

    static constexpr auto wire()
    {
        return fields<server_get_text_response, server_text_response>(
            &server_get_text_response::text);
    }

    server_get_text_response();
    explicit server_get_text_response(const std::shared_ptr<data_request>& request);
};

} // namespace tav
