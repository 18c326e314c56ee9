/*
 * Empties a quantum of its texts while the quantum and its members stay. The steps and the state
 * type are those of the removal of a single text: hashes are collected before the delete, and the
 * files are dropped once the change is done.
 */
#include "command/quantum/quantum_remove_texts_command.h"

#include "command/command_frame.ipp"
#include "db/table/quantum_text_file_table.h"
#include "db/table/quantum_text_table.h"
#include "message/quantum/quantum_fieldless_messages.h"
#include "message/quantum/quantum_request.h"
#include "server/stored_file.h"

namespace tav {

verdict quantum_remove_texts_command::check(context& call) const
{
    return keep_quantum_alive(call, call.request->quantum_id);
}

void quantum_remove_texts_command::apply(context& call, sql_connection& connection) const
{
    // Read with the delete, in its transaction: the files are those of the rows removed.
    const std::uint64_t quantum_id = call.request->quantum_id;
    // Text id 0 stands for every text here. The hashes must be read before the delete, which takes
    // the attachment rows with it.
    call.state.files = quantum_text_file_get_hashes(&connection, quantum_id, 0);
    call.set_changed(quantum_text_remove_all(&connection, quantum_id) != 0);
}

notice quantum_remove_texts_command::notify(context& call) const
{
    // The membership rows outlive this change, so the members can still be looked up here.
    return quantum_members(std::make_shared<quantum_remove_texts_notify>(call.request), call.request->quantum_id);
}

void quantum_remove_texts_command::after(context& call) const
{
    if (call.changed())
        remove_stored_files(std::move(call.state.files));
}

template class command_frame<quantum_remove_texts_command, quantum_request, quantum_remove_texts_response,
                             quantum_remove_text_state>;

} // namespace tav
