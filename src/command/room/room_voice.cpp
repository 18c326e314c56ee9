#include "command/room/room_voice.h"

#include "core/entity.h"
#include "core/global_entity.h"
#include "db/table/channel_table.h"
#include "db/table/config_component.h"
#include "message/room/room_fieldless_messages.h"
#include "server/find_room_entity.h"
#include "server/room_component.h"
#include "server/room_map_component.h"
#include "server/room_voip_component.h"
#include "server/room_voip_session.h"
#include "server/room_voip_session_map_component.h"
#include "server/user_admitted.h"
#include "server/user_component.h"

#include <map>
#include <mutex>
#include <utility>
#include <vector>

namespace tav {

namespace {

std::mutex join_hook_mutex;
std::function<void()> join_hook; // guarded by join_hook_mutex

void run_join_hook()
{
    std::function<void()> hook;
    {
        const std::lock_guard lock(join_hook_mutex);
        hook = join_hook;
    }
    if (hook)
        hook();
}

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

room_voice voice_of(std::shared_ptr<entity> room)
{
    room_voice found;
    found.room = std::move(room);
    if (found.room) {
        found.key = found.room->get<room_voip_component>();
        found.sessions = found.room->get<room_voip_session_map_component>();
    }
    return found;
}

// Takes the participants `leaves` picks out of the room's voice session, as their own leaves
// would (a session left empty has its key wiped), and adds one notice per leave for the
// users who may see the room when it is delivered (not stored).
void leave_room_voice(const room_voice& voice, std::uint64_t channel_id, std::uint64_t room_id,
                      const voice_leaver& leaves, std::vector<notice>& told)
{
    const auto& key = voice.key;
    const auto& sessions = voice.sessions;
    if (!key || !sessions)
        return;
    std::vector<std::uint64_t> left;
    {
        auto lock = sessions->write_lock();
        for (auto it = sessions->begin(); it != sessions->end();) {
            if (it->second && leaves(it->first, *it->second)) {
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
        told.push_back(room_voice_leave_notice(channel_id, room_id, user_id));
}

} // namespace

room_voice::entry room_voice::join(const std::shared_ptr<entity>& user, const std::shared_ptr<pqc_socket>& connection,
                                   std::uint64_t user_id, std::uint64_t joined_ms, std::string& key_bytes,
                                   std::uint64_t& key_created) const
{
    run_join_hook();
    auto lock = sessions->write_lock();
    if (sessions->ended)
        return {};
    // Made under the lock: two joins into an empty session get one key.
    if (sessions->empty()) {
        key->init();
        sessions->muted.clear();
    }
    auto& participant = (*sessions)[user_id];
    entry made;
    made.replaced = participant != nullptr;
    made.record = participant && participant->held_by(connection)
                      ? std::make_shared<room_voip_session>(user, *participant)
                      : std::make_shared<room_voip_session>(user, joined_ms, connection);
    made.record->set_muted(sessions->muted.contains(user_id));
    participant = made.record;
    key_bytes = key->key.bytes();
    key_created = key->key_created.load();
    return made;
}

bool room_voice::withdraw(std::uint64_t user_id, const std::shared_ptr<room_voip_session>& record) const
{
    auto lock = sessions->write_lock();
    const auto it = sessions->find(user_id);
    // A drop, a leave or a later join may have taken or replaced it meanwhile.
    if (it == sessions->end() || it->second != record)
        return false;
    sessions->erase(it);
    if (sessions->empty())
        key->shutdown();
    return true;
}

bool room_voice::has_participant(std::uint64_t user_id) const
{
    auto lock = sessions->read_lock();
    return sessions->contains(user_id);
}

std::uint64_t room_voice::channel_id() const
{
    const auto row = room ? room->get<room_component>() : nullptr;
    return row ? row->channel_id : 0;
}

void set_room_voice_join_hook(std::function<void()> hook)
{
    const std::lock_guard lock(join_hook_mutex);
    join_hook = std::move(hook);
}

room_voice find_room_voice(std::uint64_t room_id)
{
    return voice_of(find_room_entity(room_id));
}

room_voice loaded_room_voice(std::uint64_t room_id)
{
    const auto owner = global_entity;
    const auto rooms = owner ? owner->get<room_map_component>() : nullptr;
    return voice_of(rooms ? rooms->find_loaded(room_id) : nullptr);
}

notice room_voice_leave_notice(std::uint64_t channel_id, std::uint64_t room_id, std::uint64_t user_id)
{
    return room_notice(leave_notify(channel_id, room_id, user_id), room_id, false);
}

void end_room_voice(std::uint64_t channel_id, std::uint64_t room_id,
                    std::function<std::set<std::uint64_t>()> audience)
{
    const auto owner = global_entity;
    const auto rooms = owner ? owner->get<room_map_component>() : nullptr;
    if (!rooms)
        return;
    // Counted as a removal even when the room is not loaded: a join may be loading it.
    const auto room = rooms->remove(room_id);
    if (!room)
        return;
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
        sessions->ended = true;
        key->shutdown();
    }
    if (dropped.empty())
        return;
    notice leaves;
    leaves.then = [channel_id, room_id, dropped = std::move(dropped), audience = std::move(audience)] {
        const auto users = audience();
        std::vector<notice> told;
        for (const auto user_id : dropped) {
            told.push_back(notice::user_set(leave_notify(channel_id, room_id, user_id), users));
            told.back().store = false;
        }
        return told;
    };
    frame::deliver(std::move(leaves), nullptr);
}

std::vector<notice> leave_channel_voice(std::uint64_t channel_id, const std::set<std::uint64_t>& users)
{
    std::vector<notice> told;
    if (users.empty())
        return told;
    for (const auto room_id : channel_get_room_ids(channel_id))
        leave_room_voice(loaded_room_voice(room_id), channel_id, room_id,
                         [&](std::uint64_t user_id, const room_voip_session&) { return users.contains(user_id); },
                         told);
    return told;
}

std::vector<notice> leave_channels_voice(std::uint64_t user_id, const std::set<std::uint64_t>& channels)
{
    std::vector<notice> told;
    const auto owner = global_entity;
    const auto rooms = owner ? owner->get<room_map_component>() : nullptr;
    if (channels.empty() || !rooms)
        return told;
    std::map<std::pair<std::uint64_t, std::uint64_t>, std::shared_ptr<entity>> in_channels;
    for (auto& room : rooms->loaded())
        if (const auto row = room->get<room_component>(); row && channels.contains(row->channel_id))
            in_channels.emplace(std::pair{row->channel_id, row->id}, std::move(room));
    for (const auto& [where, room] : in_channels)
        leave_room_voice(voice_of(room), where.first, where.second,
                         [user_id](std::uint64_t id, const room_voip_session&) { return id == user_id; }, told);
    return told;
}

std::vector<notice> leave_server_voice(const voice_leaver& leaves)
{
    std::vector<notice> told;
    const auto owner = global_entity;
    const auto rooms = owner ? owner->get<room_map_component>() : nullptr;
    if (!rooms)
        return told;
    for (const auto& room : rooms->loaded()) {
        const auto row = room->get<room_component>();
        if (row)
            leave_room_voice(voice_of(room), row->channel_id, row->id, leaves, told);
    }
    return told;
}

std::vector<notice> leave_voice_of_shut_out()
{
    const auto owner = global_entity;
    const auto config = owner ? owner->get<config_component>() : nullptr;
    return leave_server_voice([&](std::uint64_t, const room_voip_session& participant) {
        return user_shut_out(participant.entity, config.get());
    });
}

} // namespace tav
