#include "command/server/role_sight.h"

#include "command/channel/channel_guard.h"

namespace tav {

notice role_change_notice(std::shared_ptr<data_notify> notify, role_sight_state& state)
{
    notice told = notice::every_device(std::move(notify));
    if (!state.saw.empty())
        told.then = [saw = std::move(state.saw), modified = state.modified] {
            return sight_lost_notices(saw, modified);
        };
    return told;
}

} // namespace tav
