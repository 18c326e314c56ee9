/*
 * Ties the server area's commands to the requests that reach them. Two constant tables, a full one
 * and a short one for UDP, are filled with rows made from the command classes, checked for
 * repeated types during the build and handed out as spans. A new command needs its header and a
 * row here, or these tables won't lead to it.
 */
#include "command/server/server_commands.h"

#include "command/server/server_add_role_command.h"
#include "command/server/server_add_text_command.h"
#include "command/server/server_add_token_command.h"
#include "command/server/server_edit_command.h"
#include "command/server/server_edit_role_command.h"
#include "command/server/server_edit_state_command.h"
#include "command/server/server_edit_text_command.h"
#include "command/server/server_get_blacklist_command.h"
#include "command/server/server_get_channels_command.h"
#include "command/server/server_get_chats_command.h"
#include "command/server/server_get_command.h"
#include "command/server/server_get_image_command.h"
#include "command/server/server_get_notes_command.h"
#include "command/server/server_get_role_command.h"
#include "command/server/server_get_role_users_command.h"
#include "command/server/server_get_roles_command.h"
#include "command/server/server_get_text_command.h"
#include "command/server/server_get_text_file_command.h"
#include "command/server/server_get_text_file_data_command.h"
#include "command/server/server_get_text_file_image_command.h"
#include "command/server/server_get_texts_command.h"
#include "command/server/server_get_users_command.h"
#include "command/server/server_get_whitelist_command.h"
#include "command/server/server_join_command.h"
#include "command/server/server_ping_command.h"
#include "command/server/server_remove_role_command.h"
#include "command/server/server_remove_text_command.h"
#include "command/server/server_remove_texts_command.h"
#include "command/server/server_search_users_command.h"
#include "message/server/server_add_role_request.h"
#include "message/server/server_add_text_request.h"
#include "message/server/server_add_token_request.h"
#include "message/server/server_edit_request.h"
#include "message/server/server_edit_role_request.h"
#include "message/server/server_edit_state_request.h"
#include "message/server/server_edit_text_request.h"
#include "message/server/server_fieldless_messages.h"
#include "message/server/server_get_role_request.h"
#include "message/server/server_get_role_users_request.h"
#include "message/server/server_get_text_file_data_request.h"
#include "message/server/server_get_text_file_data_response.h"
#include "message/server/server_get_text_file_image_response.h"
#include "message/server/server_get_text_file_response.h"
#include "message/server/server_get_text_response.h"
#include "message/server/server_get_texts_request.h"
#include "message/server/server_get_texts_response.h"
#include "message/server/server_get_users_request.h"
#include "message/server/server_join_request.h"
#include "message/server/server_ping_request.h"
#include "message/server/server_ping_response.h"
#include "message/server/server_remove_role_request.h"
#include "message/server/server_search_users_request.h"

namespace tav {

namespace {

// Constant data, so nothing has to be registered at start and concurrent readers need no lock. The
// groups are for the reader: as no type appears twice, a search by type meets at most one matching
// row, whatever the order.
constexpr command_route routes[] = {
    route_command<server_join_command>(),
    route_command<server_ping_command>(),
    route_command<server_add_token_command>(),
    route_command<server_edit_state_command>(),
    route_command<server_get_command>(),
    route_command<server_get_image_command>(),
    route_command<server_edit_command>(),
    // Server texts.
    route_command<server_add_text_command>(),
    route_command<server_edit_text_command>(),
    route_command<server_remove_text_command>(),
    route_command<server_remove_texts_command>(),
    route_command<server_get_text_command>(),
    route_command<server_get_texts_command>(),
    route_command<server_get_text_file_command>(),
    route_command<server_get_text_file_data_command>(),
    route_command<server_get_text_file_image_command>(),
    // Roles and access lists.
    route_command<server_get_role_command>(),
    route_command<server_get_roles_command>(),
    route_command<server_get_role_users_command>(),
    route_command<server_get_blacklist_command>(),
    route_command<server_get_whitelist_command>(),
    route_command<server_add_role_command>(),
    route_command<server_edit_role_command>(),
    route_command<server_remove_role_command>(),
    // Users.
    route_command<server_get_users_command>(),
    route_command<server_search_users_command>(),
    // Overviews.
    route_command<server_get_channels_command>(),
    route_command<server_get_chats_command>(),
    route_command<server_get_notes_command>(),
};
// Stops the build when a row is added twice, say a second one for `server_get_command`. Two rows
// for one type would leave it to the order of the search which of them runs.
static_assert(distinct_commands<command_route>(routes), "a dispatch table names each type once");

// Ping has a row in both tables and so is reachable either way. Datagrams may be lost, doubled or
// arrive out of order, so a command given a row here has to bear that.
constexpr udp_command_route udp_routes[] = {
    route_udp_command<server_ping_command>(),
};
// Each table is checked by itself: a command may stand once in both, as ping does, but not twice
// in one.
static_assert(distinct_commands<udp_command_route>(udp_routes), "a dispatch table names each type once");

} // namespace

// The span views the table without copying it. The table lives as long as the program, so the span
// may be kept, and its length follows the array: the 29 rows above give a span of 29, with no
// count to update when one is added.
std::span<const command_route> server_commands()
{
    return routes;
}

// Kept apart from the full table so that a request listed only there, such as a role edit, isn't
// found through this one.
std::span<const udp_command_route> server_udp_commands()
{
    return udp_routes;
}

} // namespace tav
