// The dispatch table of the user area: one row per request type that has a command.
#pragma once

#include "command/command_route.h"

#include <span>

namespace tav {

std::span<const command_route> user_commands();

} // namespace tav
