// Announces an edited role to every device, kept in every ring; the acting user is the
// one who changed it.
#pragma once

#include "message/server/server_role_notify.h"

#include <cstdint>
#include <memory>

namespace tav {

class server_edit_role_notify final : public message_codec<server_edit_role_notify, server_role_notify>
{
public:
    // On the wire: never renumber.
    static constexpr data_type message_type = data_type::edit_role;

    static constexpr auto wire() { return fields<server_edit_role_notify, server_role_notify>(); }

    server_edit_role_notify();
    explicit server_edit_role_notify(const std::shared_ptr<server_role_request>& request);
};

} // namespace tav
