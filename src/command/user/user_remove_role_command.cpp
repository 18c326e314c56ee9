#include "command/user/user_remove_role_command.h"

#include "command/command_frame.ipp"
#include "command/user/user_channel_notices.h"
#include "command/user/user_target.h"
#include "core/entity.h"
#include "core/global_entity.h"
#include "db/table/user_permission_table.h"
#include "db/table/user_role_table.h"
#include "message/channel/channel_remove_notify.h"
#include "message/user/user_remove_role_notify.h"
#include "message/user/user_remove_role_request.h"
#include "message/user/user_remove_role_response.h"
#include "server/user_component.h"
#include "server/user_map_component.h"

#include <algorithm>
#include <iterator>

namespace tav {

namespace {

// Only a connected user is told of channels, and never an administrator.
bool sees_channels_change(std::uint64_t user_id)
{
    const auto users = global_entity ? global_entity->get<user_map_component>() : nullptr;
    const auto user = users ? users->get_by_id(user_id) : nullptr;
    const auto component = user ? user->get<user_component>() : nullptr;
    return component && !component->is_admin();
}

} // namespace

verdict user_remove_role_command::check(context& call) const
{
    if (const verdict found = resolve_user(call); found.refused())
        return found;
    call.state.channels = user_get_channel_ids(&call.connection(), call.request->user_id);
    return verdict::proceed();
}

void user_remove_role_command::apply(context& call, sql_connection& connection) const
{
    call.set_changed(user_role_remove(&connection, call.request->user_id, call.request->role_id) > 0);
}

notice user_remove_role_command::notify(context& call) const
{
    const std::uint64_t user_id = call.request->user_id;
    notice told = notice::one_user(std::make_shared<user_remove_role_notify>(call.request), user_id);
    told.then = [user_id, before = call.state.channels] {
        const auto after = user_get_channel_ids(user_id);
        std::set<std::uint64_t> lost;
        std::set_difference(before.begin(), before.end(), after.begin(), after.end(),
                            std::inserter(lost, lost.end()));
        if (lost.empty() || !sees_channels_change(user_id))
            return std::vector<notice>{};
        return user_channel_notices<channel_remove_notify>(lost, user_id);
    };
    return told;
}

template class command_frame<user_remove_role_command, user_remove_role_request, user_remove_role_response,
                             user_remove_role_sight>;

} // namespace tav
