// Base of the role change requests: the role concerned. Not valid without one; the add
// request replaces that rule, since it names no role until one is made.
#pragma once

#include "message/server/server_request.h"
#include "message/message_codec.h"

#include <cstdint>

namespace tav {

class server_role_request : public message_codec<server_role_request, server_request>
{
public:
    std::uint64_t role_id = 0;

    static constexpr auto wire()
    {
        return fields<server_role_request, server_request>(non_zero(&server_role_request::role_id));
    }

    explicit server_role_request(data_type type);
};

} // namespace tav
