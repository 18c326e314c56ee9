#include "command/room/room_voice.h"

#include "core/entity.h"
#include "core/global_entity.h"
#include "db/table/channel_table.h"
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

namespace {

// A participant's leave as its own leave tells it: the leaver is also the acting user.
std::shared_ptr<room_remove_voip_user_notify> leave_notify(std::uint64_t channel_id, std::uint64_t room_id,
                                                           std::uint64_t user_id)
{
    auto notify = std::make_shared<room_remove_voip_user_notify>();
    notify->data_notify::user_id = user_id;
    notify->user_id = user_id;
    notify->channel_id = channel_id;
    notify->room_id = room_id;
    return notify;
}

// The room if it is in the room map; a room nobody has used since the start has no voice, so
// none is loaded for this.
std::shared_ptr<entity> loaded_room(std::uint64_t room_id)
{
    const auto rooms = global_entity ? global_entity->get<room_map_component>() : nullptr;
    if (!rooms)
        return nullptr;
    auto lock = rooms->read_lock();
    const auto it = rooms->find(room_id);
    return it == rooms->end() ? nullptr : it->second;
}

} // namespace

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
    for (const auto user_id : dropped)
        post_notify_users(audience, leave_notify(channel_id, room_id, user_id), false);
}

std::vector<notice> leave_channel_voice(std::uint64_t channel_id, const std::set<std::uint64_t>& users)
{
    std::vector<notice> told;
    if (users.empty())
        return told;
    for (const auto room_id : channel_get_room_ids(channel_id)) {
        const auto room = loaded_room(room_id);
        const auto key = room ? room->get<room_voip_component>() : nullptr;
        const auto sessions = room ? room->get<room_voip_session_map_component>() : nullptr;
        if (!key || !sessions)
            continue;
        std::vector<std::uint64_t> left;
        {
            auto lock = sessions->write_lock();
            for (auto it = sessions->begin(); it != sessions->end();) {
                if (users.contains(it->first)) {
                    left.push_back(it->first);
                    it = sessions->erase(it);
                } else {
                    ++it;
                }
            }
            if (!left.empty() && sessions->empty())
                key->shutdown();
        }
        for (const auto user_id : left)
            told.push_back(room_notice(leave_notify(channel_id, room_id, user_id), room_id, false));
    }
    return told;
}

} // namespace tav
