/*
 * Lists a folder's files after the room access check, either as one page or as the full list, and
 * trims the result to what the answer can carry.
 */
#include "command/room/room_get_files_command.h"

#include "command/command_frame.ipp"
#include "command/frame_listing.h"
#include "command/room/room_command.h"
#include "db/table/room_file_table.h"
#include "message/file_data.h"
#include "message/room/room_get_files_request.h"
#include "message/room/room_get_files_response.h"

namespace tav {

verdict room_get_files_command::check(context& call) const
{
    return room_access(call);
}

void room_get_files_command::read(context& call) const
{
    const auto& request = *call.request;
    auto& connection = call.connection();
    const std::uint64_t reader = call.requester_id();
    auto& response = *call.response;
    // The offset counts only for a page; with flag_all it is ignored and listing_room bounds the
    // reading.
    response.files =
        request.has_flag(request.flag_all)
            ? room_file_get_files(&connection, request.folder_id, request.room_id, reader, listing_room(response, 1))
            : room_file_get_files_page(&connection, request.offset, request.folder_id, request.room_id, reader);
    // Runs after both branches, since the page query is given no bound from listing_room.
    keep_what_fits(response, response.files);
}

template class command_frame<room_get_files_command, room_get_files_request, room_get_files_response>;

} // namespace tav
