/*
 * Instantiates the command frame for this command, whose whole behaviour comes from its base class
 * template.
 */
#include "command/user/user_add_whitelist_command.h"

#include "command/command_frame.ipp"
#include "message/user/user_fieldless_messages.h"

namespace tav {

template class command_frame<user_add_whitelist_command, user_add_whitelist_request,
                             user_add_whitelist_response>;

} // namespace tav
