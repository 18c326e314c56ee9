// Reads the server's record with the caller's own muted mark. No permission is needed; a
// missing row answers an empty record.
#pragma once

#include "command/command_frame.h"

namespace tav {

class server_get_request;
class server_get_response;

class server_get_command final : public command_frame<server_get_command, server_get_request, server_get_response>
{
public:
    static constexpr command_settings settings{};
    void read(context& call) const;
};

} // namespace tav
