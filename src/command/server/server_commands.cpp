#include "command/server/server_commands.h"

#include "command/server/server_add_token_command.h"
#include "command/server/server_edit_state_command.h"
#include "command/server/server_get_command.h"
#include "command/server/server_get_image_command.h"
#include "command/server/server_join_command.h"
#include "command/server/server_ping_command.h"
#include "message/server/server_ping_response.h"
#include "message/server/server_add_token_request.h"
#include "message/server/server_edit_state_request.h"
#include "message/server/server_get_image_request.h"
#include "message/server/server_get_request.h"
#include "message/server/server_join_request.h"
#include "message/server/server_ping_request.h"

namespace tav {

namespace {

constexpr command_route routes[] = {
    route_command<server_join_command>(),
    route_command<server_ping_command>(),
    route_command<server_add_token_command>(),
    route_command<server_edit_state_command>(),
    route_command<server_get_command>(),
    route_command<server_get_image_command>(),
};
static_assert(distinct_commands<command_route>(routes), "a dispatch table names each type once");

constexpr udp_command_route udp_routes[] = {
    route_udp_command<server_ping_command>(),
};
static_assert(distinct_commands<udp_command_route>(udp_routes), "a dispatch table names each type once");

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
