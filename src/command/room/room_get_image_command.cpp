/*
 * Does all its work in the check, with no read stage, so a picture that cannot be delivered is
 * returned as a refusal.
 */
#include "command/room/room_get_image_command.h"

#include "command/command_frame.ipp"
#include "db/table/room_table.h"
#include "message/room/room_fieldless_messages.h"
#include "message/room/room_get_image_response.h"
#include "server/content_store.h"

namespace tav {

verdict room_get_image_command::check(context& call) const
{
    const verdict access = room_access(call);
    if (access.refused())
        return access;
    const std::string digest = room_get_image_hash(&call.connection(), call.request->room_id);
    // No digest means no picture: the call proceeds with the image left as it was.
    if (digest.empty())
        return verdict::proceed();
    const auto status = call.store().read_whole(digest, call.response->image);
    // Only invalid_limit reaches the caller as it is; any other failure of the store becomes
    // `exception`.
    if (status != data_status::none)
        return verdict::refuse(status == data_status::invalid_limit ? status : data_status::exception);
    return verdict::proceed();
}

template class command_frame<room_get_image_command, room_get_image_request, room_get_image_response>;

} // namespace tav
