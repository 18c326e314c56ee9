/*
 * Answers a folder search within one room: check asks for room access, and read then puts the
 * folders found into the response.
 */
#include "command/room/room_search_folders_command.h"

#include "command/command_frame.ipp"
#include "command/frame_listing.h"
#include "command/room/room_command.h"
#include "db/table/room_file_table.h"
#include "message/folder_data.h"
#include "message/room/room_search_folders_request.h"
#include "message/room/room_search_folders_response.h"

namespace tav {

verdict room_search_folders_command::check(context& call) const
{
    return room_access(call);
}

void room_search_folders_command::read(context& call) const
{
    const auto& request = *call.request;
    auto& response = *call.response;
    // Folders have their own query, though it comes from the same table header as the file search.
    response.folders = room_folder_search(&call.connection(), request.text, request.room_id, call.requester_id());
    // Takes the response beside its own list, so the list must be filled first.
    keep_what_fits(response, response.folders);
}

template class command_frame<room_search_folders_command, room_search_folders_request, room_search_folders_response>;

} // namespace tav
