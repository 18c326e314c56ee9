// Base of the server area's commands (area 6). A command class derives from it, names its
// request class as `request_type` and its own class name in `name` (used in its error
// texts), and has one non-virtual `execute` (entity, socket, request). It keeps no state:
// the dispatcher builds one on its stack per request.
#pragma once

#include "command/command.h"

namespace tav {

class server_command : public command
{
};

} // namespace tav
