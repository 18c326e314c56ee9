/*
 * Refreshes a quantum and the caller's membership in it. The check step deals with the quantum for
 * every caller, and apply then stamps the rows of a member.
 */
#include "command/quantum/quantum_ping_command.h"

#include "command/command_frame.ipp"
#include "core/clock.h"
#include "db/table/quantum_table.h"
#include "message/quantum/quantum_fieldless_messages.h"

namespace tav {

verdict quantum_ping_command::check(context& call) const
{
    return keep_quantum_alive(call, call.request->quantum_id);
}

void quantum_ping_command::apply(context& call, sql_connection& connection) const
{
    // One stamp for both rows; a non-member's ping leaves the memberships alone.
    const auto now = static_cast<std::uint64_t>(system_milliseconds());
    const std::uint64_t quantum_id = call.request->quantum_id;
    // The membership goes first because its count decides: 0 rows touched means that the caller is
    // no member, and the second update is skipped.
    if (quantum_user_touch(&connection, quantum_id, call.requester_id(), now) != 0)
        quantum_touch(&connection, quantum_id, now);
}

template class command_frame<quantum_ping_command, quantum_ping_request, quantum_ping_response>;

} // namespace tav
