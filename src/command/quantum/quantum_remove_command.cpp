/*
 * Deletes a quantum and carries what the deleted rows knew over to the later steps. The apply step
 * saves member ids and file hashes in the call's state, notify addresses those members, and after
 * drops the files.
 */
#include "command/quantum/quantum_remove_command.h"

#include "command/command_frame.ipp"
#include "db/table/quantum_table.h"
#include "db/table/quantum_text_file_table.h"
#include "message/quantum/quantum_fieldless_messages.h"
#include "server/stored_file.h"

#include <set>

namespace tav {

verdict quantum_remove_command::check(context& call) const
{
    return keep_quantum_alive(call, call.request->quantum_id);
}

void quantum_remove_command::apply(context& call, sql_connection& connection) const
{
    // Read with the delete, in its transaction: the members to tell and the files to drop are
    // those of the rows removed.
    const std::uint64_t quantum_id = call.request->quantum_id;
    call.state.members = quantum_user_get_user_ids(&connection, quantum_id);
    // Text id 0 asks for the hashes of all the quantum's texts, not of one.
    call.state.files = quantum_text_file_get_hashes(&connection, quantum_id, 0);
    call.set_changed(quantum_remove(&connection, quantum_id) != 0);
}

notice quantum_remove_command::notify(context& call) const
{
    // Taken from the state, as a lookup made now would find no members of a removed quantum.
    const auto& members = call.state.members;
    if (members.empty())
        return {};
    return notice::user_set(std::make_shared<quantum_remove_notify>(call.request),
                            std::set<std::uint64_t>(members.begin(), members.end()));
}

void quantum_remove_command::after(context& call) const
{
    // Files go last because no rollback brings them back: dropped earlier, a failed delete would
    // leave rows naming missing files.
    if (call.changed())
        remove_stored_files(std::move(call.state.files));
}

template class command_frame<quantum_remove_command, quantum_remove_request, quantum_remove_response,
                             quantum_remove_state>;

} // namespace tav
