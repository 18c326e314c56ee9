#include "command/room/room_voice.h"

#include "core/entity.h"
#include "core/global_entity.h"
#include "message/room/room_remove_voip_user_notify.h"
#include "server/find_room_entity.h"
#include "server/notify.h"
#include "server/room_map_component.h"
#include "server/room_voip_component.h"
#include "server/room_voip_session.h"
#include "server/room_voip_session_map_component.h"
#include "server/user_component.h"

#include <vector>

namespace tav {

room_voice find_room_voice(std::uint64_t room_id)
{
    room_voice found;
    found.room = find_room_entity(room_id);
    if (found.room) {
        found.key = found.room->get<room_voip_component>();
        found.sessions = found.room->get<room_voip_session_map_component>();
    }
    return found;
}

void end_room_voice(std::uint64_t channel_id, std::uint64_t room_id, const std::set<std::uint64_t>& audience)
{
    const auto owner = global_entity;
    const auto rooms = owner ? owner->get<room_map_component>() : nullptr;
    if (!rooms)
        return;
    std::shared_ptr<entity> room;
    {
        auto lock = rooms->write_lock();
        const auto it = rooms->find(room_id);
        if (it == rooms->end())
            return;
        room = it->second;
        rooms->erase(it);
    }
    const auto key = room->get<room_voip_component>();
    const auto sessions = room->get<room_voip_session_map_component>();
    if (!key || !sessions)
        return;

    std::vector<std::uint64_t> dropped;
    {
        auto lock = sessions->write_lock();
        for (const auto& [user_id, session] : *sessions)
            dropped.push_back(user_id);
        sessions->room_voip_session_map_component_base::container_type::clear();
        key->shutdown();
    }
    for (const auto user_id : dropped) {
        auto notify = std::make_shared<room_remove_voip_user_notify>();
        notify->data_notify::user_id = user_id;
        notify->user_id = user_id;
        notify->channel_id = channel_id;
        notify->room_id = room_id;
        post_notify_users(audience, notify, false);
    }
}

} // namespace tav
