// Must not compile: a change command without `apply` would commit nothing and answer 0.
#include "command/command_frame.ipp"
#include "message/server/server_ping_request.h"
#include "message/server/server_ping_response.h"

namespace tav {

class ping_change_command final
    : public command_frame<ping_change_command, server_ping_request, server_ping_response>
{
public:
    static constexpr command_settings settings{.work = command_work::change};
};

template class command_frame<ping_change_command, server_ping_request, server_ping_response>;

} // namespace tav
