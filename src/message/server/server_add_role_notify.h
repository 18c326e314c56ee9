// Announces an added role to every device, kept in every ring; the acting user is the
// one who changed it.
#pragma once

#include "message/server/server_role_notify.h"

#include <cstdint>
#include <memory>

namespace tav {

class server_add_role_notify final : public message_codec<server_add_role_notify, server_role_notify>
{
public:
    // On the wire: never renumber.
    static constexpr data_type message_type = data_type::add_role;

    static constexpr auto wire() { return fields<server_add_role_notify, server_role_notify>(); }

    server_add_role_notify();
    explicit server_add_role_notify(const std::shared_ptr<server_role_request>& request);
};

} // namespace tav
