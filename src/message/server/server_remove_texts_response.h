// The answer to removing every text of the caller; carries only the status.
#pragma once

#include "message/server/server_response.h"

#include <cstdint>
#include <memory>

namespace tav {

class server_remove_texts_response final : public message_codec<server_remove_texts_response, server_response>
{
public:
    static constexpr data_type message_type = data_type::remove_texts;

    static constexpr auto wire() { return fields<server_remove_texts_response, server_response>(); }

    server_remove_texts_response();
    explicit server_remove_texts_response(const std::shared_ptr<data_request>& request);
};

} // namespace tav
