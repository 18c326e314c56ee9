// Stores the caller's own muted mark for the server. No permission, no notify.
#pragma once

#include "command/command_frame.h"

namespace tav {

class server_edit_state_request;
class server_edit_state_response;

class server_edit_state_command final : public command_frame<server_edit_state_command, server_edit_state_request, server_edit_state_response>
{
public:
    static constexpr command_settings settings{.work = command_work::change};

    void apply(context& call, sql_connection& connection) const;
};

} // namespace tav
