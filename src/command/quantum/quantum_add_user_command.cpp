/*
 * Makes the caller a member of a quantum. `check` creates or refreshes the quantum and puts its
 * creation time in the answer, `apply` writes the membership, and `notify` sends the request on to
 * the members.
 */
#include "command/quantum/quantum_add_user_command.h"

#include "command/command_frame.ipp"
#include "db/table/quantum_table.h"
#include "message/quantum/quantum_add_user_request.h"
#include "message/quantum/quantum_add_user_response.h"
#include "message/quantum/quantum_fieldless_messages.h"

namespace tav {

verdict quantum_add_user_command::check(context& call) const
{
    const std::uint64_t quantum_id = call.request->quantum_id;
    const verdict alive = keep_quantum_alive(call, quantum_id);
    // Read after the keep-alive, so a quantum created just now has a time to report.
    if (!alive.refused())
        call.response->created = quantum_get_created(&call.connection(), quantum_id);
    return alive;
}

void quantum_add_user_command::apply(context& call, sql_connection& connection) const
{
    // The member is the caller, never whom the request names.
    const std::uint64_t caller = call.requester_id();
    // Written into the request itself because `notify` builds its message from it: members would
    // otherwise see the id the client sent.
    call.request->user_id = caller;
    call.response->user_id = caller;
    call.set_changed(quantum_user_upsert(&connection, call.request->quantum_id, caller) != 0);
}

notice quantum_add_user_command::notify(context& call) const
{
    return quantum_members(std::make_shared<quantum_add_user_notify>(call.request), call.request->quantum_id);
}

template class command_frame<quantum_add_user_command, quantum_add_user_request, quantum_add_user_response>;

} // namespace tav
