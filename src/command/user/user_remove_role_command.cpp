#include "command/user/user_remove_role_command.h"

#include "command/channel/channel_guard.h"
#include "command/command_frame.ipp"
#include "command/room/room_voice.h"
#include "command/user/user_channel_notices.h"
#include "command/user/user_target.h"
#include "db/table/user_permission_table.h"
#include "db/table/user_role_table.h"
#include "message/channel/channel_fieldless_messages.h"
#include "message/user/user_fieldless_messages.h"

#include <algorithm>
#include <iterator>

namespace tav {

verdict user_remove_role_command::check(context& call) const
{
    return resolve_user(call);
}

void user_remove_role_command::apply(context& call, sql_connection& connection) const
{
    const auto user_id = call.request->user_id;
    // Read on the strand right before the removal: a grant of the same role queued ahead of
    // it has run by now, so the channels it opened count as seen.
    call.state.channels = user_get_channel_ids(&connection, user_id);
    call.set_changed(user_role_remove(&connection, user_id, call.request->role_id) > 0);
}

notice user_remove_role_command::notify(context& call) const
{
    const std::uint64_t user_id = call.request->user_id;
    notice told = notice::one_user(std::make_shared<user_remove_role_notify>(call.request), user_id);
    told.then = [user_id, before = std::move(call.state.channels)] {
        // An administrator sees every channel: nothing is lost.
        if (without_administrators({user_id}).empty())
            return std::vector<notice>{};
        std::set<std::uint64_t> lost;
        const auto after = user_get_channel_ids(user_id);
        std::set_difference(before.begin(), before.end(), after.begin(), after.end(),
                            std::inserter(lost, lost.end()));
        auto notices = user_channel_notices<channel_remove_notify>(lost, user_id);
        for (const auto channel_id : lost)
            for (auto& leave : leave_channel_voice(channel_id, {user_id}))
                notices.push_back(std::move(leave));
        return notices;
    };
    return told;
}

template class command_frame<user_remove_role_command, user_remove_role_request, user_remove_role_response,
                             user_remove_role_sight>;

} // namespace tav
