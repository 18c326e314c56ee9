/*
 * Collects the routes of the note commands, for notes and their attached files alike, in one table
 * built at compile time, and hands it out as a read-only view.
 */
#include "command/note/note_commands.h"

#include "command/note/note_add_command.h"
#include "command/note/note_add_file_command.h"
#include "command/note/note_edit_command.h"
#include "command/note/note_get_command.h"
#include "command/note/note_get_file_command.h"
#include "command/note/note_get_file_data_command.h"
#include "command/note/note_get_file_image_command.h"
#include "command/note/note_get_image_command.h"
#include "command/note/note_remove_command.h"
#include "command/note/note_remove_file_command.h"
#include "message/note/note_add_file_request.h"
#include "message/note/note_add_file_response.h"
#include "message/note/note_add_request.h"
#include "message/note/note_edit_request.h"
#include "message/note/note_fieldless_messages.h"
#include "message/note/note_get_file_data_request.h"
#include "message/note/note_get_file_data_response.h"
#include "message/note/note_get_file_image_response.h"
#include "message/note/note_get_file_response.h"
#include "message/note/note_get_image_response.h"
#include "message/note/note_get_response.h"

namespace tav {

namespace {

// A new note command is reachable through this table only once it has its own entry here, with its
// command header included above.
constexpr command_route routes[] = {
    route_command<note_add_command>(),
    route_command<note_edit_command>(),
    route_command<note_remove_command>(),
    route_command<note_get_command>(),
    route_command<note_get_image_command>(),
    // Attached files.
    route_command<note_add_file_command>(),
    route_command<note_remove_file_command>(),
    route_command<note_get_file_command>(),
    route_command<note_get_file_data_command>(),
    route_command<note_get_file_image_command>(),
};
// Checked while compiling, so an entry pasted twice stops the build instead of leaving two routes
// for one type.
static_assert(distinct_commands<command_route>(routes), "a dispatch table names each type once");

} // namespace

std::span<const command_route> note_commands()
{
    // The span points into the table, which has static storage: it stays valid for the whole run
    // and nothing is copied.
    return routes;
}

} // namespace tav
