#include "command/server/server_get_chats_command.h"

#include "command/command_frame.ipp"
#include "command/frame_listing.h"
#include "db/table/user_table.h"
#include "message/server/server_fieldless_messages.h"
#include "message/server/server_get_chats_response.h"
#include "message/user/user_data.h"

namespace tav {

void server_get_chats_command::read(context& call) const
{
    // Anyone may open a conversation with the caller: the newest that fit one answer. An
    // older one is still read by its partner's id.
    call.response->users = user_get_chats(&call.connection(), call.requester_id());
    keep_what_fits(*call.response, call.response->users);
}

template class command_frame<server_get_chats_command, server_get_chats_request, server_get_chats_response>;

} // namespace tav
