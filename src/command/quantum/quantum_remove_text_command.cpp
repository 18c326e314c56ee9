/*
 * Deletes one text of a quantum, tells the quantum's members and then drops the files that the
 * text's attachments used. The hashes travel from apply to after in the call's state, and the
 * changed flag says whether there was a text to delete.
 */
#include "command/quantum/quantum_remove_text_command.h"

#include "command/command_frame.ipp"
#include "db/table/quantum_text_file_table.h"
#include "db/table/quantum_text_table.h"
#include "message/quantum/quantum_fieldless_messages.h"
#include "server/stored_file.h"

namespace tav {

verdict quantum_remove_text_command::check(context& call) const
{
    return keep_quantum_alive(call, call.request->quantum_id);
}

void quantum_remove_text_command::apply(context& call, sql_connection& connection) const
{
    // Read with the delete, in its transaction: the files are those of the rows removed.
    const auto& request = *call.request;
    call.state.files = quantum_text_file_get_hashes(&connection, request.quantum_id, request.text_id);
    // A count of 0, for a text already gone, leaves the call unchanged, so nobody is told and no
    // file is dropped.
    call.set_changed(quantum_text_remove(&connection, request.text_id, request.quantum_id) != 0);
}

notice quantum_remove_text_command::notify(context& call) const
{
    return quantum_members(std::make_shared<quantum_remove_text_notify>(call.request), call.request->quantum_id);
}

void quantum_remove_text_command::after(context& call) const
{
    if (call.changed())
        remove_stored_files(std::move(call.state.files));
}

template class command_frame<quantum_remove_text_command, quantum_remove_text_request, quantum_remove_text_response,
                             quantum_remove_text_state>;

} // namespace tav
