/*
 * Reads one attachment's record. `check` proves by the file id that the attachment is the
 * caller's; `read` then passes the text id as well, so a file of his own asked for under the wrong
 * text passes the check but yields no record.
 */
#include "command/server/server_get_text_file_command.h"

#include "command/command_frame.ipp"
#include "db/table/server_text_table.h"
#include "message/file_data.h"
#include "message/server/server_fieldless_messages.h"
#include "message/server/server_get_text_file_response.h"

namespace tav {

verdict server_get_text_file_command::check(context& call) const
{
    return verdict::require(
        server_text_file_is_owner(&call.connection(), call.request->text_file_id, call.requester_id()));
}

void server_get_text_file_command::read(context& call) const
{
    call.response->file = server_text_file_get(&call.connection(), call.request->text_file_id, call.request->text_id);
}

template class command_frame<server_get_text_file_command, server_get_text_file_request, server_get_text_file_response>;

} // namespace tav
