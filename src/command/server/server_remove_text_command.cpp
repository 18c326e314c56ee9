/*
 * Deletes one server text in stages: check admits only its owner, apply collects the attachment
 * hashes and deletes the text, notify addresses the requester's own devices, and after removes the
 * files. The hashes travel from apply to after in call.state.
 */
#include "command/server/server_remove_text_command.h"

#include "command/command_frame.ipp"
#include "db/table/server_text_table.h"
#include "message/server/server_fieldless_messages.h"
#include "server/stored_file.h"

namespace tav {

verdict server_remove_text_command::check(context& call) const
{
    return verdict::require(server_text_is_owner(&call.connection(), call.request->text_id, call.requester_id()));
}

void server_remove_text_command::apply(context& call, sql_connection& connection) const
{
    // Read with the delete, in its transaction: the files are those of the rows removed.
    call.state.files = server_text_file_get_hashes(&connection, call.request->text_id);
    // A count of 0, as when the text went away after check ran, leaves the call marked unchanged.
    call.set_changed(server_text_remove(&connection, call.request->text_id) != 0);
}

notice server_remove_text_command::notify(context& call) const
{
    return notice::requester_devices(std::make_shared<server_remove_text_notify>(call.request));
}

void server_remove_text_command::after(context& call) const
{
    // Without a deleted text the stored files stay as they are.
    if (call.changed())
        remove_stored_files(std::move(call.state.files));
}

template class command_frame<server_remove_text_command, server_remove_text_request, server_remove_text_response,
                             server_remove_state>;

} // namespace tav
