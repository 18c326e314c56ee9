/*
 * Answers with a folder's sub-folders and files together: both lists are read one after the other
 * for the same caller, then trimmed as a pair to what one answer can carry.
 */
#include "command/room/room_get_files_folders_command.h"

#include "command/command_frame.ipp"
#include "command/frame_listing.h"
#include "command/room/room_command.h"
#include "db/table/room_file_table.h"
#include "message/file_data.h"
#include "message/folder_data.h"
#include "message/room/room_get_files_folders_request.h"
#include "message/room/room_get_files_folders_response.h"

namespace tav {

verdict room_get_files_folders_command::check(context& call) const
{
    return room_access(call);
}

void room_get_files_folders_command::read(context& call) const
{
    const auto& request = *call.request;
    auto& connection = call.connection();
    const std::uint64_t reader = call.requester_id();
    auto& response = *call.response;
    // Taken once, before either list is filled, and handed to both readings.
    const std::uint64_t room = listing_room(response, 2);
    response.folders = room_folder_get_folders(&connection, request.folder_id, request.room_id, reader, room);
    // The page here starts at offset 0; later pages are reached through room_get_files_command,
    // which takes an offset.
    response.files =
        request.has_flag(request.flag_all)
            ? room_file_get_files(&connection, request.folder_id, request.room_id, reader, room)
            : room_file_get_files_page(&connection, 0, request.folder_id, request.room_id, reader);
    // The folders first, as the listing shows them.
    keep_what_fits(response, response.folders, response.files);
}

template class command_frame<room_get_files_folders_command, room_get_files_folders_request, room_get_files_folders_response>;

} // namespace tav
