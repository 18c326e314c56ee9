// One direct text; null when there is none.
#pragma once

#include "message/user/user_text_response.h"

#include <cstdint>
#include <memory>

namespace tav {

class text_data;
class user_get_text_request;

class user_get_text_response final : public message_codec<user_get_text_response, user_text_response>
{
public:
    // On the wire: never renumber.
    static constexpr data_type message_type = data_type::get_text;

    std::shared_ptr<text_data> text;

    static constexpr auto wire()
    {
        return fields<user_get_text_response, user_text_response>(&user_get_text_response::text);
    }

    user_get_text_response();
    explicit user_get_text_response(const std::shared_ptr<user_get_text_request>& request);
};

} // namespace tav
