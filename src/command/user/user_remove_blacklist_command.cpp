/*
 * Compiles the command frame's template bodies for the blacklist removal, whose own class body is
 * empty.
 */
#include "command/user/user_remove_blacklist_command.h"

#include "command/command_frame.ipp"
#include "message/user/user_fieldless_messages.h"

namespace tav {

template class command_frame<user_remove_blacklist_command, user_remove_blacklist_request,
                             user_remove_blacklist_response>;

} // namespace tav
