// Must not compile: a dispatch table that names one request type twice.
#include "command/command_route.h"
#include "command/server/server_ping_command.h"
#include "message/server/server_ping_request.h"

namespace tav {

constexpr command_route routes[] = {
    route_command<server_ping_command>(),
    route_command<server_ping_command>(),
};
static_assert(distinct_commands<command_route>(routes), "a dispatch table names each type once");

} // namespace tav
