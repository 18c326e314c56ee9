/*
 * Deletes all server texts of the requester in one change, tells the requester's devices, and then
 * removes the stored files. It has no check stage, because both statements in apply are keyed by
 * the requester's own id.
 */
#include "command/server/server_remove_texts_command.h"

#include "command/command_frame.ipp"
#include "command/server/server_remove_text_command.h"
#include "db/table/server_text_table.h"
#include "message/server/server_fieldless_messages.h"
#include "server/stored_file.h"

namespace tav {

void server_remove_texts_command::apply(context& call, sql_connection& connection) const
{
    const std::uint64_t owner = call.requester_id();
    // Has to come before the delete, which takes away the rows that name these files.
    call.state.files = server_text_file_get_owner_hashes(&connection, owner);
    call.set_changed(server_text_remove_all(&connection, owner) != 0);
}

notice server_remove_texts_command::notify(context& call) const
{
    return notice::requester_devices(std::make_shared<server_remove_texts_notify>(call.request));
}

void server_remove_texts_command::after(context& call) const
{
    if (call.changed())
        remove_stored_files(std::move(call.state.files));
}

template class command_frame<server_remove_texts_command, server_remove_texts_request, server_remove_texts_response,
                             server_remove_state>;

} // namespace tav
