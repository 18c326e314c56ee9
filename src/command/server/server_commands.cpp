#include "command/server/server_commands.h"

#include "command/server/server_ping_command.h"
#include "message/server/server_ping_request.h"
#include "message/server/server_ping_response.h"

namespace tav {

namespace {

constexpr command_route routes[] = {
    route_command<server_ping_command>(),
};

constexpr udp_command_route udp_routes[] = {
    route_udp_command<server_ping_command>(),
};

} // namespace

std::span<const command_route> server_commands()
{
    return routes;
}

std::span<const udp_command_route> server_udp_commands()
{
    return udp_routes;
}

} // namespace tav
