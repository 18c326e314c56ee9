#include "command/quantum/quantum_get_users_command.h"

#include "command/command_frame.ipp"
#include "command/frame_listing.h"
#include "db/table/quantum_table.h"
#include "message/quantum/quantum_fieldless_messages.h"
#include "message/quantum/quantum_get_users_response.h"
#include "message/user/user_data.h"

namespace tav {

verdict quantum_get_users_command::check(context& call) const
{
    return keep_quantum_alive(call, call.request->quantum_id);
}

void quantum_get_users_command::read(context& call) const
{
    // Anyone with the permission may join: the front of the listing that fits one answer.
    call.response->users = quantum_user_get_users(&call.connection(), call.request->quantum_id);
    keep_what_fits(*call.response, call.response->users);
}

template class command_frame<quantum_get_users_command, quantum_get_users_request, quantum_get_users_response>;

} // namespace tav
