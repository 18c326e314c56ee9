// The answer to an edit: the edited text's id.
#pragma once

#include "message/server/server_text_response.h"

#include <cstdint>
#include <memory>

namespace tav {

class server_edit_text_response final : public message_codec<server_edit_text_response, server_text_response>
{
public:
    static constexpr data_type message_type = data_type::edit_text;

    static constexpr auto wire() { return fields<server_edit_text_response, server_text_response>(); }

    server_edit_text_response();
    explicit server_edit_text_response(const std::shared_ptr<data_request>& request);
};

} // namespace tav
