// Must not compile: a misspelt frame setting, which would leave its default in force.
#include "command/command_frame.h"
#include "message/server/server_ping_request.h"
#include "message/server/server_ping_response.h"

namespace tav {

class ping_change_command final
    : public command_frame<ping_change_command, server_ping_request, server_ping_response>
{
public:
    static constexpr command_settings settings{.work = command_work::change, .transacton = true};
};

} // namespace tav
