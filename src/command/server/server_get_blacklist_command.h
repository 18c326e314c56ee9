// Lists the server's blacklist from its table: one record per listed hash, filled from the
// user who has it, as many as fit one answer. Needs permission bit 10 or the admin flag.
#pragma once

#include "command/command_frame.h"
#include "core/permissions.h"

namespace tav {

class server_get_blacklist_request;
class server_get_blacklist_response;

class server_get_blacklist_command final : public command_frame<server_get_blacklist_command, server_get_blacklist_request, server_get_blacklist_response>
{
public:
    static constexpr command_settings settings{.required_permission = permissions::server_admin};

    void read(context& call) const;
};

} // namespace tav
