/*
 * Answers the whole whitelist from a single query without paging, cut to one frame.
 */
#include "command/server/server_get_whitelist_command.h"

#include "command/command_frame.ipp"
#include "command/frame_listing.h"
#include "db/table/user_table.h"
#include "message/server/server_fieldless_messages.h"
#include "message/server/server_get_whitelist_response.h"
#include "message/user/user_data.h"

namespace tav {

void server_get_whitelist_command::read(context& call) const
{
    call.response->users = user_get_whitelist(&call.connection(), call.requester_id());
    // Nothing bounds the list: the front that fits one answer.
    keep_what_fits(*call.response, call.response->users);
}

// The frame's bodies come from the .ipp, so they are instantiated here, where the request and
// response that the header only forward-declares are complete types.
template class command_frame<server_get_whitelist_command, server_get_whitelist_request,
                             server_get_whitelist_response>;

} // namespace tav
