/*
 * Finds the digest stored for the channel and reads that file into the response. All of it happens
 * in check, so a failed read can still become a refusal.
 */
#include "command/channel/channel_get_image_command.h"

#include "command/channel/channel_guard.h"
#include "command/command_frame.ipp"
#include "db/table/channel_table.h"
#include "message/channel/channel_fieldless_messages.h"
#include "message/channel/channel_get_image_response.h"
#include "server/content_store.h"

namespace tav {

verdict channel_get_image_command::check(context& call) const
{
    const auto channel_id = call.request->channel_id;
    const verdict allowed = channel_guard(call, channel_right::see, channel_id);
    if (allowed.refused())
        return allowed;
    // An empty digest means no image is named: the call proceeds with the image left empty and the
    // store is not asked.
    const auto digest = channel_get_image_hash(&call.connection(), channel_id);
    if (digest.empty())
        return verdict::proceed();
    const auto status = call.store().read_whole(digest, call.response->image);
    if (status == data_status::none)
        return verdict::proceed();
    // A failed read carries no part of the file.
    call.response->image.clear();
    // Only invalid_limit keeps its own status, so the caller can tell an oversized file from other
    // failures, which all become exception.
    return verdict::refuse(status == data_status::invalid_limit ? status : data_status::exception);
}

template class command_frame<channel_get_image_command, channel_get_image_request, channel_get_image_response>;

} // namespace tav
