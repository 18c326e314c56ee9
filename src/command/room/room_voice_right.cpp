/*
 * Finds the participants of the voiced rooms who no longer hold the voice right and makes them
 * leave, in stages that keep locks and database reads apart. The participants are copied out
 * first, then each one's right is read over a single lease, and the ids that fail go together to
 * leave_server_voice. A read that throws does so before anyone has left, so a new try starts again
 * from whoever is in voice by then. The notice runs this path in `then`, while its `unread` skips
 * the reads and removes everyone picked who is no administrator.
 */
#include "command/room/room_voice_right.h"

#include "command/room/room_voice.h"
#include "core/entity.h"
#include "core/global_entity.h"
#include "core/permissions.h"
#include "core/test_hook.h"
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

namespace {

test_hook<std::uint64_t> right_read_hook;

// The participants `concerned` picks, administrators aside, by user id: copied out under each
// room's read lock, so that no database read holds up the relay.
std::map<std::uint64_t, std::shared_ptr<entity>>
concerned_participants(const std::function<bool(std::uint64_t user_id)>& concerned)
{
    // Keyed by user, so someone in two rooms is kept once and costs one read of the right.
    std::map<std::uint64_t, std::shared_ptr<entity>> participants;
    const auto owner = global_entity;
    const auto rooms = owner ? owner->get<room_map_component>() : nullptr;
    if (!rooms)
        return participants;
    for (const auto& room : rooms->voiced()) {
        const auto sessions = room->get<room_voip_session_map_component>();
        if (!sessions)
            continue;
        auto lock = sessions->read_lock();
        for (const auto& [user_id, record] : *sessions)
            if (record && concerned(user_id))
                participants.emplace(user_id, record->entity);
    }
    // Runs after the read locks are released. A participant without a user_component counts as no
    // administrator and stays in.
    std::erase_if(participants, [](const std::pair<const std::uint64_t, std::shared_ptr<entity>>& participant) {
        const auto profile = participant.second ? participant.second->get<user_component>() : nullptr;
        return profile && profile->is_admin();
    });
    return participants;
}

std::vector<notice> leave_voice_of(const std::set<std::uint64_t>& unvoiced)
{
    if (unvoiced.empty())
        return {};
    // Matches by id alone, so a record written by a new join since the copy goes too.
    return leave_server_voice(
        [&](std::uint64_t user_id, const room_voip_session&) { return unvoiced.contains(user_id); });
}

} // namespace

std::vector<notice> leave_voice_without_right(const std::function<bool(std::uint64_t user_id)>& concerned)
{
    const auto participants = concerned_participants(concerned);
    if (participants.empty())
        return {};
    std::set<std::uint64_t> unvoiced;
    {
        // The block ends the lease before the leaves take any session's write lock.
        sql_connection_proxy lease;
        for (const auto& [user_id, user] : participants) {
            right_read_hook.run(user_id);
            if (!user_has_permission(lease.get(), user_id, permissions::room_voice))
                unvoiced.insert(user_id);
        }
    }
    return leave_voice_of(unvoiced);
}

notice voice_right_notice(std::function<bool(std::uint64_t user_id)> concerned)
{
    notice told;
    // Copies `concerned` before the next capture moves it; in the other order this one would copy
    // a moved-from function.
    told.then = [concerned] { return leave_voice_without_right(concerned); };
    // Who lost the right cannot be read: every participant who may have, administrators aside.
    told.unread = [concerned = std::move(concerned)] {
        std::set<std::uint64_t> unvoiced;
        for (const auto& [user_id, user] : concerned_participants(concerned))
            unvoiced.insert(user_id);
        return leave_voice_of(unvoiced);
    };
    return told;
}

void set_voice_right_read_hook(std::function<void(std::uint64_t user_id)> hook)
{
    right_read_hook.set(std::move(hook));
}

} // namespace tav
