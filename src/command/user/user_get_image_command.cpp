/*
 * Loads a profile image entirely within check, with no read step, so that a failing store can
 * still turn into a refusal.
 */
#include "command/user/user_get_image_command.h"

#include "command/command_frame.ipp"
#include "command/user/user_target.h"
#include "db/table/user_table.h"
#include "message/user/user_fieldless_messages.h"
#include "message/user/user_get_image_response.h"
#include "server/content_store.h"

namespace tav {

verdict user_get_image_command::check(context& call) const
{
    if (const verdict found = resolve_user(call); found.refused())
        return found;
    const std::string digest = user_get_image_hash(&call.connection(), call.request->user_id);
    // Only invalid_limit reaches the client as it is (7); every other failure is folded into
    // exception (2).
    const data_status read = call.store().read_whole(digest, call.response->image);
    if (read != data_status::none)
        return verdict::refuse(read == data_status::invalid_limit ? read : data_status::exception);
    return verdict::proceed();
}

template class command_frame<user_get_image_command, user_get_image_request, user_get_image_response>;

} // namespace tav
