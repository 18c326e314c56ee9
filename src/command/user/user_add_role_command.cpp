/*
 * Stores a user's grant of a role, then tells that user of the role and, in a follow-up, of the
 * channels linked to it.
 */
#include "command/user/user_add_role_command.h"

#include "command/command_frame.ipp"
#include "command/user/user_channel_notices.h"
#include "command/user/user_target.h"
#include "db/table/role_table.h"
#include "db/table/user_role_table.h"
#include "message/channel/channel_fieldless_messages.h"
#include "message/user/user_fieldless_messages.h"

namespace tav {

verdict user_add_role_command::check(context& call) const
{
    // The user is resolved before the role, so a request wrong in both gets the user's refusal.
    return first_refusal([&] { return resolve_existing_user(call); },
                         [&] { return verdict::exists(role_exists(&call.connection(), call.request->role_id)); });
}

void user_add_role_command::apply(context& call, sql_connection& connection) const
{
    call.set_changed(user_role_upsert(&connection, call.request->user_id, call.request->role_id) > 0);
}

notice user_add_role_command::notify(context& call) const
{
    const std::uint64_t user_id = call.request->user_id;
    const std::uint64_t role_id = call.request->role_id;
    notice told = notice::one_user(std::make_shared<user_add_role_notify>(call.request), user_id);
    // Captures both ids by value, so the follow-up needs nothing from the call when it runs.
    told.then = [user_id, role_id] {
        return user_channel_notices<channel_add_notify>(role_get_channel_ids(role_id), user_id);
    };
    return told;
}

// Instantiates the frame here, where command_frame.ipp is included.
template class command_frame<user_add_role_command, user_add_role_request, user_add_role_response>;

} // namespace tav
