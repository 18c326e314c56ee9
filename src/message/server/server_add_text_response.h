// The answer to an add-text request: the stored text's id (0 in the first response of a text
// with attachments).
#pragma once

#include "message/server/server_text_response.h"

#include <cstdint>
#include <memory>

namespace tav {

class server_add_text_response final : public message_codec<server_add_text_response, server_text_response>
{
public:
    static constexpr data_type message_type = data_type::add_text;

    static constexpr auto wire() { return fields<server_add_text_response, server_text_response>(); }

    server_add_text_response();
    explicit server_add_text_response(const std::shared_ptr<data_request>& request);
};

} // namespace tav
