/*
 * Reads one server text in two steps. `read` looks the text up by its id alone, without the
 * caller's, so it relies on `check` having proved ownership first.
 */
#include "command/server/server_get_text_command.h"

#include "command/command_frame.ipp"
#include "db/table/server_text_table.h"
#include "message/server/server_fieldless_messages.h"
#include "message/server/server_get_text_response.h"
#include "message/text_data.h"

namespace tav {

verdict server_get_text_command::check(context& call) const
{
    return verdict::require(server_text_is_owner(&call.connection(), call.request->text_id, call.requester_id()));
}

void server_get_text_command::read(context& call) const
{
    call.response->text = server_text_get(&call.connection(), call.request->text_id);
}

template class command_frame<server_get_text_command, server_get_text_request, server_get_text_response>;

} // namespace tav
