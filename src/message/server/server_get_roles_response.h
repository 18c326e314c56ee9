// The roles the caller may see, ordered by name without regard to case; an entry may be null.
#pragma once

#include "message/server/server_response.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace tav {

class role_data;

class server_get_roles_response final : public message_codec<server_get_roles_response, server_response>
{
public:
    // On the wire: never renumber.
    static constexpr data_type message_type = data_type::get_roles;

    std::vector<std::shared_ptr<role_data>> roles;

    static constexpr auto wire()
    {
        return fields<server_get_roles_response, server_response>(&server_get_roles_response::roles);
    }

    server_get_roles_response();
    explicit server_get_roles_response(const std::shared_ptr<data_request>& request);

    // True when the list holds no entry, whatever the status.
    bool empty() const override;
};

} // namespace tav
