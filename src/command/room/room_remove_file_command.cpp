/*
 * Names the file to remove and builds the shared removal body for files.
 */
#include "command/room/room_remove_file_command.h"

#include "command/room/room_removal.ipp"
#include "db/table/room_file_table.h"
#include "message/room/room_fieldless_messages.h"

namespace tav {

std::uint64_t room_remove_file_command::object_id(const room_remove_file_request& request)
{
    return request.file_id;
}

// The bodies come from the .ipp included above, so they are instantiated here for units that see
// only the header.
template class room_removal<room_remove_file_command, room_remove_file_request, room_remove_file_response,
                            room_remove_file_notify>;
template class command_frame<room_remove_file_command, room_remove_file_request, room_remove_file_response,
                             room_removal_state>;

} // namespace tav
