// A user request about a direct text: the user base plus its id. Not valid without it; a leaf
// that does not need the id says so in its own `valid()`.
#pragma once

#include "message/user/user_request.h"

#include <cstdint>

namespace tav {

class user_text_request : public message_codec<user_text_request, user_request>
{
public:
    std::uint64_t text_id = 0;

    static constexpr auto wire() { return fields<user_text_request, user_request>(non_zero(&user_text_request::text_id)); }

    explicit user_text_request(data_type type);
};

} // namespace tav
