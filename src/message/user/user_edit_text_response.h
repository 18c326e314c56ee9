// The answer to a direct text's edit.
#pragma once

#include "message/user/user_text_response.h"

#include <cstdint>
#include <memory>

namespace tav {

class user_edit_text_request;

class user_edit_text_response final : public message_codec<user_edit_text_response, user_text_response>
{
public:
    // On the wire: never renumber.
    static constexpr data_type message_type = data_type::edit_text;

    static constexpr auto wire() { return fields<user_edit_text_response, user_text_response>(); }

    user_edit_text_response();
    explicit user_edit_text_response(const std::shared_ptr<user_edit_text_request>& request);
};

} // namespace tav
