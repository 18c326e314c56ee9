// Base of the role change responses: the role concerned, copied from the request (the add
// command writes the new id back). Valid only with status 0 and a role.
#pragma once

#include "message/server/server_response.h"
#include "message/message_codec.h"

#include <cstdint>
#include <memory>

namespace tav {

class server_role_request;

class server_role_response : public message_codec<server_role_response, server_response>
{
public:
    std::uint64_t role_id = 0;

    static constexpr auto wire()
    {
        return fields<server_role_response, server_response>(non_zero(&server_role_response::role_id));
    }

    explicit server_role_response(data_type type);
    // Also copies the request's `role_id`.
    explicit server_role_response(const std::shared_ptr<server_role_request>& request);
};

} // namespace tav
