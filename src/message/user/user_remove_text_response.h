// The answer to a direct text's deletion.
#pragma once

#include "message/user/user_text_response.h"

#include <cstdint>
#include <memory>

namespace tav {

class user_remove_text_request;

class user_remove_text_response final : public message_codec<user_remove_text_response, user_text_response>
{
public:
    // On the wire: never renumber.
    static constexpr data_type message_type = data_type::remove_text;

    static constexpr auto wire() { return fields<user_remove_text_response, user_text_response>(); }

    user_remove_text_response();
    explicit user_remove_text_response(const std::shared_ptr<user_remove_text_request>& request);
};

} // namespace tav
