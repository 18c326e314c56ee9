// The answer to a join: the server's record and the joining user's own record, roles
// included. Valid only with status 0 and both records present.
#pragma once

#include "message/server/server_response.h"

#include <cstdint>
#include <memory>

namespace tav {

class server_data;
class user_data;

class server_join_response final : public message_codec<server_join_response, server_response>
{
public:
    // On the wire: never renumber.
    static constexpr data_type message_type = data_type::join;

    std::shared_ptr<user_data> user;
    std::shared_ptr<server_data> server;

    // On the wire: the server first, then the user.
    static constexpr auto wire()
    {
        return fields<server_join_response, server_response>(non_zero(&server_join_response::server),
                                                             non_zero(&server_join_response::user));
    }

    server_join_response();
    explicit server_join_response(const std::shared_ptr<data_request>& request);
};

} // namespace tav
