// A user response about a server role: the user base plus the id of the request. Not valid
// without it.
#pragma once

#include "message/user/user_response.h"

#include <cstdint>
#include <memory>

namespace tav {

class user_role_request;

class user_role_response : public message_codec<user_role_response, user_response>
{
public:
    std::uint64_t role_id = 0;

    static constexpr auto wire() { return fields<user_role_response, user_response>(non_zero(&user_role_response::role_id)); }

    explicit user_role_response(data_type type);
    // Built from the request: its id, area, type and padding and the ids it names.
    explicit user_role_response(const std::shared_ptr<user_role_request>& request);
};

} // namespace tav
