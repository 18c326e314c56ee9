#include "command/room/room_commands.h"

#include <array>

namespace tav {

namespace {

// One `route_command<class>()` per command of the area; until the first one lands, every
// type is answered as unknown. (With rows, a plain `constexpr command_route routes[]`.)
constexpr std::array<command_route, 0> routes{};
static_assert(distinct_commands<command_route>(routes), "a dispatch table names each type once");
constexpr std::array<udp_command_route, 0> udp_routes{};
static_assert(distinct_commands<udp_command_route>(udp_routes), "a dispatch table names each type once");

} // namespace

std::span<const command_route> room_commands()
{
    return routes;
}

std::span<const udp_command_route> room_udp_commands()
{
    return udp_routes;
}

} // namespace tav
