// The role read, null when no role has the id.
#pragma once

#include "message/server/server_response.h"

#include <cstdint>
#include <memory>

namespace tav {

class role_data;

class server_get_role_response final : public message_codec<server_get_role_response, server_response>
{
public:
    // On the wire: never renumber.
    static constexpr data_type message_type = data_type::get_role;

    std::shared_ptr<role_data> role;

    static constexpr auto wire()
    {
        return fields<server_get_role_response, server_response>(&server_get_role_response::role);
    }

    server_get_role_response();
    explicit server_get_role_response(const std::shared_ptr<data_request>& request);

    // True when there is no role or the record is not valid.
    bool empty() const override;
};

} // namespace tav
