/*
 * Puts the blacklist into the response first and then shortens that same list in place. The order
 * matters: the cut is made against the response as a whole, so the list must already be in it.
 */
#include "command/server/server_get_blacklist_command.h"

#include "command/command_frame.ipp"
#include "command/frame_listing.h"
#include "db/table/user_table.h"
#include "message/server/server_fieldless_messages.h"
#include "message/server/server_get_blacklist_response.h"
#include "message/user/user_data.h"

namespace tav {

void server_get_blacklist_command::read(context& call) const
{
    call.response->users = user_get_blacklist(&call.connection(), call.requester_id());
    // Nothing bounds the list: the front that fits one answer.
    keep_what_fits(*call.response, call.response->users);
}

template class command_frame<server_get_blacklist_command, server_get_blacklist_request,
                             server_get_blacklist_response>;

} // namespace tav
