#include "command/room/room_voice_right.h"

#include "command/room/room_voice.h"
#include "core/entity.h"
#include "core/global_entity.h"
#include "core/permissions.h"
#include "db/sql_connection_proxy.h"
#include "db/table/user_permission_table.h"
#include "server/room_map_component.h"
#include "server/room_voip_session.h"
#include "server/room_voip_session_map_component.h"
#include "server/user_component.h"

#include <map>
#include <memory>
#include <set>

namespace tav {

std::vector<notice> leave_voice_without_right(const std::function<bool(std::uint64_t user_id)>& concerned)
{
    const auto owner = global_entity;
    const auto rooms = owner ? owner->get<room_map_component>() : nullptr;
    if (!rooms)
        return {};
    // Copied out under each room's read lock, so that no database read holds up the relay.
    std::map<std::uint64_t, std::shared_ptr<entity>> participants;
    for (const auto& room : rooms->voiced()) {
        const auto sessions = room->get<room_voip_session_map_component>();
        if (!sessions)
            continue;
        auto lock = sessions->read_lock();
        for (const auto& [user_id, record] : *sessions)
            if (record && concerned(user_id))
                participants.emplace(user_id, record->entity);
    }
    if (participants.empty())
        return {};

    std::set<std::uint64_t> unvoiced;
    {
        sql_connection_proxy lease;
        for (const auto& [user_id, user] : participants) {
            const auto profile = user ? user->get<user_component>() : nullptr;
            if (profile && profile->is_admin())
                continue;
            if (!user_has_permission(lease.get(), user_id, permissions::room_voice))
                unvoiced.insert(user_id);
        }
    }
    if (unvoiced.empty())
        return {};
    return leave_server_voice(
        [&](std::uint64_t user_id, const room_voip_session&) { return unvoiced.contains(user_id); });
}

notice voice_right_notice(std::function<bool(std::uint64_t user_id)> concerned)
{
    notice told;
    told.then = [concerned = std::move(concerned)] { return leave_voice_without_right(concerned); };
    told.unread = [] { return std::vector<notice>{}; };
    return told;
}

} // namespace tav
