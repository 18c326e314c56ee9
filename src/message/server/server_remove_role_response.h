// The answer to a role removal: the status and the role concerned.
#pragma once

#include "message/server/server_role_response.h"

#include <cstdint>
#include <memory>

namespace tav {

class server_remove_role_response final : public message_codec<server_remove_role_response, server_role_response>
{
public:
    // On the wire: never renumber.
    static constexpr data_type message_type = data_type::remove_role;

    static constexpr auto wire() { return fields<server_remove_role_response, server_role_response>(); }

    server_remove_role_response();
    explicit server_remove_role_response(const std::shared_ptr<server_role_request>& request);
};

} // namespace tav
