#include "command/room/room_commands.h"

#include "command/room/room_add_file_command.h"
#include "command/room/room_add_folder_command.h"
#include "command/room/room_edit_file_command.h"
#include "command/room/room_edit_folder_command.h"
#include "command/room/room_get_file_audio_command.h"
#include "command/room/room_get_file_command.h"
#include "command/room/room_get_file_data_command.h"
#include "command/room/room_get_file_image_command.h"
#include "command/room/room_get_files_command.h"
#include "command/room/room_get_files_folders_command.h"
#include "command/room/room_get_folder_command.h"
#include "command/room/room_get_folder_image_command.h"
#include "command/room/room_get_folders_command.h"
#include "command/room/room_remove_file_command.h"
#include "command/room/room_remove_folder_command.h"
#include "command/room/room_search_files_command.h"
#include "command/room/room_search_files_folders_command.h"
#include "command/room/room_search_folders_command.h"
#include "message/room/room_add_file_request.h"
#include "message/room/room_add_folder_request.h"
#include "message/room/room_edit_file_request.h"
#include "message/room/room_edit_folder_request.h"
#include "message/room/room_get_file_audio_request.h"
#include "message/room/room_get_file_data_request.h"
#include "message/room/room_get_file_image_request.h"
#include "message/room/room_get_file_request.h"
#include "message/room/room_get_files_folders_request.h"
#include "message/room/room_get_files_request.h"
#include "message/room/room_get_folder_image_request.h"
#include "message/room/room_get_folder_request.h"
#include "message/room/room_get_folders_request.h"
#include "message/room/room_remove_file_request.h"
#include "message/room/room_remove_folder_request.h"
#include "message/room/room_search_files_folders_request.h"
#include "message/room/room_search_files_request.h"
#include "message/room/room_search_folders_request.h"

#include <array>

namespace tav {

namespace {

constexpr command_route routes[] = {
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
static_assert(distinct_commands<command_route>(routes), "a dispatch table names each type once");
constexpr std::array<udp_command_route, 0> udp_routes{};
static_assert(distinct_commands<udp_command_route>(udp_routes), "a dispatch table names each type once");

} // namespace

std::span<const command_route> room_commands()
{
    return routes;
}

std::span<const udp_command_route> room_udp_commands()
{
    return udp_routes;
}

} // namespace tav
