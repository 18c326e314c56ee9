// The dispatch table of the server area: one row per request type that has a command.
#pragma once

#include "command/command_route.h"

#include <span>

namespace tav {

std::span<const command_route> server_commands();
// The server requests that arrive over UDP.
std::span<const udp_command_route> server_udp_commands();

} // namespace tav
