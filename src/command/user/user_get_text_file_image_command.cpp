/*
 * Serves the preview of an attachment: check settles ownership and the other user, then read looks
 * up the digest and loads the picture.
 */
#include "command/user/user_get_text_file_image_command.h"

#include "command/attachment_exchange.ipp"
#include "command/command_frame.ipp"
#include "command/user/user_target.h"
#include "command/user/user_text_checks.h"
#include "message/user/user_fieldless_messages.h"
#include "message/user/user_get_text_file_image_response.h"

namespace tav {

verdict user_get_text_file_image_command::check(context& call) const
{
    if (const auto refused = require_own_text_file(call, call.request->file_id); refused.refused())
        return refused;
    return resolve_user(call);
}

void user_get_text_file_image_command::read(context& call) const
{
    const auto& request = *call.request;
    // The final true selects the preview's digest instead of the attachment's own.
    const std::string digest = own_text_file_digest(call, request.file_id, request.text_id, request.user_id, true);
    // A failure here, such as a picture too large for one frame, is reported in the response's
    // status, as the check is already over.
    call.response->status = call.read_picture(digest, call.response->image);
}

template class command_frame<user_get_text_file_image_command, user_get_text_file_image_request,
                             user_get_text_file_image_response>;

} // namespace tav
