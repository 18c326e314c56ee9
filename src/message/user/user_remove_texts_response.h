// The answer to a conversation's deletion.
#pragma once

#include "message/user/user_response.h"

#include <cstdint>
#include <memory>

namespace tav {

class user_remove_texts_request;

class user_remove_texts_response final : public message_codec<user_remove_texts_response, user_response>
{
public:
    // On the wire: never renumber.
    static constexpr data_type message_type = data_type::remove_texts;

    static constexpr auto wire() { return fields<user_remove_texts_response, user_response>(); }

    user_remove_texts_response();
    explicit user_remove_texts_response(const std::shared_ptr<user_remove_texts_request>& request);
};

} // namespace tav
