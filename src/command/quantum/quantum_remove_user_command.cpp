#include "command/quantum/quantum_remove_user_command.h"

#include "command/command_frame.ipp"
#include "db/table/quantum_table.h"
#include "message/quantum/quantum_fieldless_messages.h"
#include "message/quantum/quantum_remove_user_request.h"

namespace tav {

verdict quantum_remove_user_command::check(context& call) const
{
    return keep_quantum_alive(call, call.request->quantum_id);
}

void quantum_remove_user_command::apply(context& call, sql_connection& connection) const
{
    // The member is the caller, never whom the request names.
    const std::uint64_t caller = call.requester_id();
    const bool left = quantum_user_remove(&connection, call.request->quantum_id, caller) != 0;
    call.set_changed(left);
    if (left) {
        call.request->user_id = caller;
        call.response->user_id = caller;
    }
}

notice quantum_remove_user_command::notify(context& call) const
{
    // Read after the leave: the leaver is no longer among the members told.
    return quantum_members(std::make_shared<quantum_remove_user_notify>(call.request), call.request->quantum_id);
}

template class command_frame<quantum_remove_user_command, quantum_remove_user_request, quantum_remove_user_response>;

} // namespace tav
