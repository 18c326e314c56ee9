/*
 * Serves a preview picture in two steps: check admits the call only if the requester owns the
 * attachment, then read looks up its stored hash and loads the picture into the response.
 */
#include "command/server/server_get_text_file_image_command.h"

#include "command/command_frame.ipp"
#include "command/attachment_exchange.ipp"
#include "db/table/server_text_table.h"
#include "message/server/server_fieldless_messages.h"
#include "message/server/server_get_text_file_image_response.h"

namespace tav {

verdict server_get_text_file_image_command::check(context& call) const
{
    return verdict::require(
        server_text_file_is_owner(&call.connection(), call.request->text_file_id, call.requester_id()));
}

void server_get_text_file_image_command::read(context& call) const
{
    const auto& request = *call.request;
    const std::string hash =
        server_text_file_hash(&call.connection(), request.text_file_id, call.requester_id(), request.text_id, true);
    // The status comes from the load itself, so a picture too large for one frame is reported
    // here, after the ownership check has passed.
    call.response->status = call.read_picture(hash, call.response->image);
}

template class command_frame<server_get_text_file_image_command, server_get_text_file_image_request,
                             server_get_text_file_image_response>;

} // namespace tav
