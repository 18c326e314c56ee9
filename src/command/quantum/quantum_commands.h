// The dispatch table of the quantum area: one row per request type that has a command. The
// shipped dispatcher leaves the area out, so a quantum request gets no answer there; routing
// it is adding this table to the dispatcher's areas.
#pragma once

#include "command/command_route.h"

#include <span>

namespace tav {

std::span<const command_route> quantum_commands();

} // namespace tav
