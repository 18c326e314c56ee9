// A page of the caller's server texts; carries no text id.
#pragma once

#include "message/server/server_response.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace tav {

class text_data;

class server_get_texts_response final : public message_codec<server_get_texts_response, server_response>
{
public:
    static constexpr data_type message_type = data_type::get_texts;

    // At most 16, newest first; the caller's oldest carries `last`.
    std::vector<std::shared_ptr<text_data>> texts;

    static constexpr auto wire()
    {
        return fields<server_get_texts_response, server_response>(
            &server_get_texts_response::texts);
    }

    server_get_texts_response();
    explicit server_get_texts_response(const std::shared_ptr<data_request>& request);

    bool empty() const override { return texts.empty(); }
};

} // namespace tav
