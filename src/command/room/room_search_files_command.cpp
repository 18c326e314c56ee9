/*
 * Answers a file search within one room: check asks for room access, and read then fills the
 * response straight from the database.
 */
#include "command/room/room_search_files_command.h"

#include "command/command_frame.ipp"
#include "command/frame_listing.h"
#include "command/room/room_command.h"
#include "db/table/room_file_table.h"
#include "message/file_data.h"
#include "message/room/room_search_files_request.h"
#include "message/room/room_search_files_response.h"

namespace tav {

verdict room_search_files_command::check(context& call) const
{
    return room_access(call);
}

void room_search_files_command::read(context& call) const
{
    const auto& request = *call.request;
    auto& response = *call.response;
    // The room id ties the search to the room the request names.
    response.files = room_file_search(&call.connection(), request.text, request.room_id, call.requester_id());
    // Must follow the assignment above, as it works on the list already in the response.
    keep_what_fits(response, response.files);
}

template class command_frame<room_search_files_command, room_search_files_request, room_search_files_response>;

} // namespace tav
