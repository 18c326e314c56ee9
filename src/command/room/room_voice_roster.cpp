/*
 * Walks the voiced rooms and merges their participants into one set per channel: user 5 in one
 * room and user 9 in another, both of channel 3, give {3: {5, 9}}.
 */
#include "command/room/room_voice_roster.h"

#include "core/entity.h"
#include "core/global_entity.h"
#include "server/room_component.h"
#include "server/room_map_component.h"
#include "server/room_voip_session_map_component.h"

namespace tav {

std::map<std::uint64_t, std::set<std::uint64_t>> voice_participants_by_channel()
{
    std::map<std::uint64_t, std::set<std::uint64_t>> talking;
    const auto owner = global_entity;
    const auto rooms = owner ? owner->get<room_map_component>() : nullptr;
    if (!rooms)
        return talking;
    for (const auto& room : rooms->voiced()) {
        const auto row = room->get<room_component>();
        const auto sessions = room->get<room_voip_session_map_component>();
        if (!row || !sessions)
            continue;
        auto lock = sessions->read_lock();
        // Must come before `talking[...]`, which creates the channel's entry: an empty session
        // would otherwise list a channel with no users.
        if (sessions->empty())
            continue;
        auto& users = talking[row->channel_id];
        for (const auto& [user_id, record] : *sessions)
            if (record)
                users.insert(user_id);
    }
    return talking;
}

} // namespace tav
