#include "command/server/role_sight.h"

#include "command/channel/channel_guard.h"
#include "db/sql_connection_proxy.h"
#include "db/table/role_table.h"

namespace tav {

notice role_change_notice(std::shared_ptr<data_notify> notify, role_sight_state& state)
{
    notice told = notice::every_device(std::move(notify));
    if (!state.saw.empty() || state.every_owner)
        told.then = [saw = std::move(state.saw), every_owner = state.every_owner, modified = state.modified]() mutable {
            if (every_owner) {
                sql_connection_proxy lease;
                role_add_owner_viewers(lease.get(), default_role_id, saw);
            }
            return sight_lost_notices(saw, modified);
        };
    return told;
}

} // namespace tav
