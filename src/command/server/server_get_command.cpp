/*
 * Answers with the server's row as read for the caller, whose id goes into the query because the
 * record carries a mark of his own.
 */
#include "command/server/server_get_command.h"

#include "command/command_frame.ipp"
#include "db/table/server_table.h"
#include "message/server/server_data.h"
#include "message/server/server_fieldless_messages.h"
#include "message/server/server_get_response.h"

namespace tav {

void server_get_command::read(context& call) const
{
    call.response->server = server_get(&call.connection(), call.requester_id());
}

template class command_frame<server_get_command, server_get_request, server_get_response>;

} // namespace tav
