// A user request about a server role given or taken: the user base plus its id. Not valid without it; a leaf
// that does not need the id says so in its own `valid()`.
#pragma once

#include "message/user/user_request.h"

#include <cstdint>

namespace tav {

class user_role_request : public message_codec<user_role_request, user_request>
{
public:
    std::uint64_t role_id = 0;

    static constexpr auto wire() { return fields<user_role_request, user_request>(non_zero(&user_role_request::role_id)); }

    explicit user_role_request(data_type type);
};

} // namespace tav
