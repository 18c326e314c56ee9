#include "command/channel/channel_guard.h"

#include "command/command_call.h"
#include "core/entity.h"
#include "core/clock.h"
#include "core/exception.h"
#include "core/global_entity.h"
#include "db/table/channel_access_table.h"
#include "db/table/channel_table.h"
#include "server/content_store.h"
#include "server/user_component.h"
#include "server/user_map_component.h"

namespace tav {

verdict channel_guard(command_call& call, channel_right right, std::uint64_t channel_id)
{
    if (call.is_admin())
        return verdict::proceed();
    auto* connection = &call.connection();
    const auto user_id = call.requester_id();
    switch (right) {
    case channel_right::see: return verdict::require(channel_can_access(connection, channel_id, user_id));
    case channel_right::manage: return verdict::require(channel_has_permission(connection, channel_id, user_id));
    case channel_right::members:
        return verdict::require(channel_secret_has_permission(connection, channel_id, user_id));
    }
    return verdict::refuse(data_status::invalid_access);
}

void stamp_membership_change(command_call& call, sql_connection& connection, std::uint64_t channel_id, int rows,
                             channel_membership_state& state)
{
    if (rows > 0) {
        state.modified = static_cast<std::uint64_t>(system_milliseconds());
        // A membership row exists only beside its channel, so the stamp finds the row.
        rows = static_cast<int>(channel_touch(&connection, channel_id, state.modified));
    }
    call.set_changed(rows > 0);
}

std::set<std::uint64_t> without_administrators(std::set<std::uint64_t> ids)
{
    const auto users = global_entity ? global_entity->get<user_map_component>() : nullptr;
    if (!users)
        return ids;
    for (auto id = ids.begin(); id != ids.end();) {
        const auto user = users->get_by_id(*id);
        const auto profile = user ? user->get<user_component>() : nullptr;
        id = profile && profile->is_admin() ? ids.erase(id) : std::next(id);
    }
    return ids;
}

} // namespace tav
