// A user response about a direct text: the user base plus the id of the request. Not valid
// without it.
#pragma once

#include "message/user/user_response.h"

#include <cstdint>
#include <memory>

namespace tav {

class user_text_request;

class user_text_response : public message_codec<user_text_response, user_response>
{
public:
    std::uint64_t text_id = 0;

    static constexpr auto wire() { return fields<user_text_response, user_response>(non_zero(&user_text_response::text_id)); }

    explicit user_text_response(data_type type);
    // Built from the request: its id, area, type and padding and the ids it names.
    explicit user_text_response(const std::shared_ptr<user_text_request>& request);
};

} // namespace tav
