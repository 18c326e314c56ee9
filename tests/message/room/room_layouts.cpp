#include "message/room/room_remove_voip_user_notify.h"
#include "../wire_layout.h"

namespace tav::test {

std::span<const wire_layout> room_layouts()
{
    static const wire_layout rows[] = {
        layout<room_remove_voip_user_notify>("a79fc61464e96975"),
    };
    return rows;
}

} // namespace tav::test
