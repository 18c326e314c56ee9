/*
 * Names the folder to remove and builds the shared removal body for folders.
 */
#include "command/room/room_remove_folder_command.h"

#include "command/room/room_removal.ipp"
#include "db/table/room_file_table.h"
#include "message/room/room_fieldless_messages.h"

namespace tav {

std::uint64_t room_remove_folder_command::object_id(const room_remove_folder_request& request)
{
    return request.folder_id;
}

// Explicitly instantiating a class template does not do the same for its base, so the frame has
// its own line below.
template class room_removal<room_remove_folder_command, room_remove_folder_request, room_remove_folder_response,
                            room_remove_folder_notify>;
template class command_frame<room_remove_folder_command, room_remove_folder_request, room_remove_folder_response,
                             room_removal_state>;

} // namespace tav
