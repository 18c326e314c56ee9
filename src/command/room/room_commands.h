// The dispatch table of the room area: one row per request type that has a command.
#pragma once

#include "command/command_route.h"

#include <span>

namespace tav {

std::span<const command_route> room_commands();
// The room requests that arrive over UDP.
std::span<const udp_command_route> room_udp_commands();

} // namespace tav
