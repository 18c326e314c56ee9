#include "command/room/room_commands.h"

#include <array>

namespace tav {

namespace {

// One `route_command<class>()` per command of the area; until the first one lands, every
// type is answered as unknown. (With rows, a plain `constexpr command_route routes[]`.)
constexpr std::array<command_route, 0> routes{};
constexpr std::array<udp_command_route, 0> udp_routes{};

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
