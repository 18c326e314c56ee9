#include "command/room/room_commands.h"

#include "command/room/room_add_text_command.h"
#include "command/room/room_edit_text_command.h"
#include "command/room/room_get_file_audio_command.h"
#include "command/room/room_get_file_data_command.h"
#include "command/room/room_get_text_command.h"
#include "command/room/room_get_text_file_audio_command.h"
#include "command/room/room_get_text_file_command.h"
#include "command/room/room_get_text_file_data_command.h"
#include "command/room/room_get_text_file_image_command.h"
#include "command/room/room_get_texts_command.h"
#include "command/room/room_remove_text_command.h"
#include "command/room/room_search_texts_command.h"
#include "message/room/room_add_text_request.h"
#include "message/room/room_edit_text_request.h"
#include "message/room/room_get_file_audio_request.h"
#include "message/room/room_get_file_data_request.h"
#include "message/room/room_get_text_file_audio_request.h"
#include "message/room/room_get_text_file_data_request.h"
#include "message/room/room_get_text_file_image_request.h"
#include "message/room/room_get_text_file_request.h"
#include "message/room/room_get_text_request.h"
#include "message/room/room_get_texts_request.h"
#include "message/room/room_remove_text_request.h"
#include "message/room/room_search_texts_request.h"

#include <array>

namespace tav {

namespace {

// One `route_command<class>()` per command of the area.
constexpr command_route routes[] = {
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
    route_command<room_get_file_data_command>(),
    route_command<room_get_file_audio_command>(),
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
