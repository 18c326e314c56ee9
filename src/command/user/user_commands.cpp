/*
 * Collects the commands of the user area into one table built at compile time and hands it out as
 * a span. Each row comes from a command type alone, through route_command, so the table holds no
 * logic of its own. The command headers only forward-declare their request types; the message
 * headers included here complete them.
 */
#include "command/user/user_commands.h"

#include "command/user/user_add_blacklist_command.h"
#include "command/user/user_add_role_command.h"
#include "command/user/user_add_text_command.h"
#include "command/user/user_add_whitelist_command.h"
#include "command/user/user_edit_command.h"
#include "command/user/user_edit_state_command.h"
#include "command/user/user_edit_text_command.h"
#include "command/user/user_get_command.h"
#include "command/user/user_get_image_command.h"
#include "command/user/user_get_text_command.h"
#include "command/user/user_get_text_file_command.h"
#include "command/user/user_get_text_file_data_command.h"
#include "command/user/user_get_text_file_image_command.h"
#include "command/user/user_get_texts_command.h"
#include "command/user/user_remove_blacklist_command.h"
#include "command/user/user_remove_command.h"
#include "command/user/user_remove_role_command.h"
#include "command/user/user_remove_text_command.h"
#include "command/user/user_remove_texts_command.h"
#include "command/user/user_remove_whitelist_command.h"
#include "message/user/user_add_text_request.h"
#include "message/user/user_edit_request.h"
#include "message/user/user_edit_state_request.h"
#include "message/user/user_edit_text_request.h"
#include "message/user/user_fieldless_messages.h"
#include "message/user/user_get_text_file_data_request.h"
#include "message/user/user_get_texts_request.h"

namespace tav {

namespace {

// A command is reachable through this table only when it has a row here: a new one needs its
// header above and a route_command line. The order of the rows just groups them by subject.
constexpr command_route routes[] = {
    // Profiles.
    route_command<user_get_command>(),
    route_command<user_get_image_command>(),
    route_command<user_edit_command>(),
    route_command<user_edit_state_command>(),
    route_command<user_remove_command>(),
    // Roles and access lists.
    route_command<user_add_role_command>(),
    route_command<user_remove_role_command>(),
    route_command<user_add_blacklist_command>(),
    route_command<user_remove_blacklist_command>(),
    route_command<user_add_whitelist_command>(),
    route_command<user_remove_whitelist_command>(),
    // Direct texts and their attachments.
    route_command<user_add_text_command>(),
    route_command<user_edit_text_command>(),
    route_command<user_get_text_command>(),
    route_command<user_get_texts_command>(),
    route_command<user_remove_text_command>(),
    route_command<user_remove_texts_command>(),
    route_command<user_get_text_file_command>(),
    route_command<user_get_text_file_data_command>(),
    route_command<user_get_text_file_image_command>(),
};
// Checked by the compiler, so a command pasted in twice stops the build instead of leaving two
// rows for one request type.
static_assert(distinct_commands<command_route>(routes), "a dispatch table names each type once");

} // namespace

// The span views an array with static storage, so callers may keep it for the life of the program,
// and its length follows the number of rows.
std::span<const command_route> user_commands()
{
    return routes;
}

} // namespace tav
