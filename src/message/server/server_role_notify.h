// Base of the role change notifies: the role concerned, copied from the request. The
// acting user is set by the command. Not valid without a role.
#pragma once

#include "message/server/server_notify.h"
#include "message/message_codec.h"

#include <cstdint>
#include <memory>

namespace tav {

class server_role_request;

class server_role_notify : public message_codec<server_role_notify, server_notify>
{
public:
    std::uint64_t role_id = 0;

    static constexpr auto wire()
    {
        return fields<server_role_notify, server_notify>(non_zero(&server_role_notify::role_id));
    }

    explicit server_role_notify(data_type type);
    // Also copies the request's `role_id`.
    explicit server_role_notify(const std::shared_ptr<server_role_request>& request);
};

} // namespace tav
