/*
 * Binds the room area's request types to their commands in two constant tables, one for ordinary
 * requests and one for datagrams, and hands each table out as a read-only span. Nothing is looked
 * up or run here; that is left to whoever takes the spans. Both tables are built and tested for
 * duplicates at compile time, so there is no registration step to order at startup and no changing
 * state to lock. A new room command needs its own header, the header that defines its request, and
 * a row in the table that fits its transport.
 */
#include "command/room/room_commands.h"

#include "command/room/room_add_command.h"
#include "command/room/room_add_file_command.h"
#include "command/room/room_add_folder_command.h"
#include "command/room/room_add_text_command.h"
#include "command/room/room_add_voip_user_command.h"
#include "command/room/room_add_voip_user_data_command.h"
#include "command/room/room_edit_command.h"
#include "command/room/room_edit_file_command.h"
#include "command/room/room_edit_folder_command.h"
#include "command/room/room_edit_state_command.h"
#include "command/room/room_edit_text_command.h"
#include "command/room/room_get_command.h"
#include "command/room/room_get_file_audio_command.h"
#include "command/room/room_get_file_command.h"
#include "command/room/room_get_file_data_command.h"
#include "command/room/room_get_file_image_command.h"
#include "command/room/room_get_files_command.h"
#include "command/room/room_get_files_folders_command.h"
#include "command/room/room_get_folder_command.h"
#include "command/room/room_get_folder_image_command.h"
#include "command/room/room_get_folders_command.h"
#include "command/room/room_get_image_command.h"
#include "command/room/room_get_text_command.h"
#include "command/room/room_get_text_file_audio_command.h"
#include "command/room/room_get_text_file_command.h"
#include "command/room/room_get_text_file_data_command.h"
#include "command/room/room_get_text_file_image_command.h"
#include "command/room/room_get_texts_command.h"
#include "command/room/room_get_voip_users_command.h"
#include "command/room/room_mute_voip_user_command.h"
#include "command/room/room_remove_command.h"
#include "command/room/room_remove_file_command.h"
#include "command/room/room_remove_folder_command.h"
#include "command/room/room_remove_text_command.h"
#include "command/room/room_remove_voip_user_command.h"
#include "command/room/room_search_files_command.h"
#include "command/room/room_search_files_folders_command.h"
#include "command/room/room_search_folders_command.h"
#include "command/room/room_search_texts_command.h"
#include "message/room/room_add_file_request.h"
#include "message/room/room_add_folder_request.h"
#include "message/room/room_add_request.h"
#include "message/room/room_add_text_request.h"
#include "message/room/room_add_voip_user_data_request.h"
#include "message/room/room_add_voip_user_request.h"
#include "message/room/room_edit_file_request.h"
#include "message/room/room_edit_folder_request.h"
#include "message/room/room_edit_request.h"
#include "message/room/room_edit_state_request.h"
#include "message/room/room_edit_text_request.h"
#include "message/room/room_fieldless_messages.h"
#include "message/room/room_get_file_audio_request.h"
#include "message/room/room_get_file_data_request.h"
#include "message/room/room_get_files_folders_request.h"
#include "message/room/room_get_files_request.h"
#include "message/room/room_get_folders_request.h"
#include "message/room/room_get_text_file_audio_request.h"
#include "message/room/room_get_text_file_data_request.h"
#include "message/room/room_get_texts_request.h"
#include "message/room/room_mute_voip_user_request.h"
#include "message/room/room_remove_voip_user_request.h"
#include "message/room/room_search_files_folders_request.h"
#include "message/room/room_search_files_request.h"
#include "message/room/room_search_folders_request.h"
#include "message/room/room_search_texts_request.h"

namespace tav {

namespace {

// A row is made from the command type alone, so the request it serves follows from the command and
// is not written a second time here. A command whose header is included but which has no row still
// compiles, yet room_commands() does not offer it. Joining, leaving and muting voice belong here;
// the voice packets themselves go through udp_routes.
constexpr command_route routes[] = {
    // Rooms and room voice.
    route_command<room_add_command>(),
    route_command<room_add_voip_user_command>(),
    route_command<room_edit_command>(),
    route_command<room_edit_state_command>(),
    route_command<room_get_command>(),
    route_command<room_get_image_command>(),
    route_command<room_get_voip_users_command>(),
    route_command<room_mute_voip_user_command>(),
    route_command<room_remove_command>(),
    route_command<room_remove_voip_user_command>(),
    // Texts.
    route_command<room_add_text_command>(),
    route_command<room_edit_text_command>(),
    route_command<room_get_text_command>(),
    route_command<room_get_texts_command>(),
    route_command<room_remove_text_command>(),
    route_command<room_search_texts_command>(),
    route_command<room_get_text_file_command>(),
    route_command<room_get_text_file_image_command>(),
    route_command<room_get_text_file_data_command>(),
    route_command<room_get_text_file_audio_command>(),
    // Room files and folders.
    route_command<room_add_file_command>(),
    route_command<room_edit_file_command>(),
    route_command<room_get_file_command>(),
    route_command<room_get_file_image_command>(),
    route_command<room_get_file_data_command>(),
    route_command<room_get_file_audio_command>(),
    route_command<room_get_files_command>(),
    route_command<room_get_folders_command>(),
    route_command<room_get_files_folders_command>(),
    route_command<room_search_files_command>(),
    route_command<room_search_folders_command>(),
    route_command<room_search_files_folders_command>(),
    route_command<room_add_folder_command>(),
    route_command<room_edit_folder_command>(),
    route_command<room_get_folder_command>(),
    route_command<room_get_folder_image_command>(),
    route_command<room_remove_file_command>(),
    route_command<room_remove_folder_command>(),
};
// Stops the build when a row is repeated: a second route_command<room_get_command>() above, for
// example, fails here instead of leaving two rows for one request. It tests this table alone.
static_assert(distinct_commands<command_route>(routes), "a dispatch table names each type once");

// Kept apart because the row type differs: a UDP command is entered through execute_udp, with the
// sender's endpoint and socket, and has none of the check, apply and notify steps of a framed
// command. A command of that shape belongs in this table, not in the one above.
constexpr udp_command_route udp_routes[] = {
    route_udp_command<room_add_voip_user_data_command>(),
};
// The same test for the datagram table, which has to hold as rows are added.
static_assert(distinct_commands<udp_command_route>(udp_routes), "a dispatch table names each type once");

} // namespace

// The span points into the table and copies no row. The table has static storage, so the span
// stays valid for the whole run and may be kept by the caller.
std::span<const command_route> room_commands()
{
    // The length is taken from the array's type, so a row added above is included without a count
    // to update.
    return routes;
}

// Separate from room_commands() so that a datagram is matched only against commands written for
// UDP, and the span lives as long as the other one.
std::span<const udp_command_route> room_udp_commands()
{
    return udp_routes;
}

} // namespace tav
