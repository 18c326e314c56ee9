/*
 * Gathers the channel commands into one table fixed at compile time and hands it out as a
 * read-only view. Each row is built from a command class, so a new command needs its header
 * included here as well as its row.
 */
#include "command/channel/channel_commands.h"

#include "command/channel/channel_add_command.h"
#include "command/channel/channel_add_role_command.h"
#include "command/channel/channel_add_user_command.h"
#include "command/channel/channel_edit_command.h"
#include "command/channel/channel_edit_state_command.h"
#include "command/channel/channel_get_command.h"
#include "command/channel/channel_get_image_command.h"
#include "command/channel/channel_get_rooms_command.h"
#include "command/channel/channel_remove_command.h"
#include "command/channel/channel_remove_role_command.h"
#include "command/channel/channel_remove_user_command.h"
#include "message/channel/channel_add_request.h"
#include "message/channel/channel_edit_request.h"
#include "message/channel/channel_edit_state_request.h"
#include "message/channel/channel_fieldless_messages.h"

namespace tav {

namespace {

// One `route_command<class>()` per command of the area; a type without a row is answered as
// unknown.
constexpr command_route routes[] = {
    route_command<channel_add_command>(),
    route_command<channel_add_role_command>(),
    route_command<channel_add_user_command>(),
    route_command<channel_edit_command>(),
    route_command<channel_edit_state_command>(),
    route_command<channel_remove_command>(),
    route_command<channel_remove_role_command>(),
    route_command<channel_remove_user_command>(),
    route_command<channel_get_command>(),
    route_command<channel_get_image_command>(),
    route_command<channel_get_rooms_command>(),
};
// Checked while compiling: a row pasted twice stops the build instead of leaving two entries for
// one type.
static_assert(distinct_commands<command_route>(routes), "a dispatch table names each type once");

} // namespace

// The span points into the table itself and copies nothing. It stays valid for the whole run
// because the table has static storage, and it needs no lock because the rows are constant.
std::span<const command_route> channel_commands()
{
    return routes;
}

} // namespace tav
