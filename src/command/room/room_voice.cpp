#include "command/room/room_voice.h"

#include "core/entity.h"
#include "core/global_entity.h"
#include "core/test_hook.h"
#include "db/table/channel_table.h"
#include "db/table/config_component.h"
#include "message/room/room_fieldless_messages.h"
#include "server/find_room_entity.h"
#include "server/room_component.h"
#include "server/room_map_component.h"
#include "server/room_voip_component.h"
#include "server/room_voip_session.h"
#include "server/room_voip_session_map_component.h"
#include "server/sweep.h"
#include "server/user_admitted.h"
#include "server/user_ban_set_component.h"
#include "server/user_component.h"

#include <map>
#include <mutex>
#include <utility>
#include <vector>

namespace tav {

namespace {

test_hook<> join_hook;
test_hook<const data_notify&> presence_hook;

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

// Tells a join (`record` set) or a leave of the user: the audience is read first, then the
// notify is sent under the session's presence lock, and only while it still holds: the
// user's record is still `record`, or the user has none. The record is held weakly: one that
// is gone no longer holds.
notice presence_notice(notice told, const room_voice& voice, std::uint64_t user_id,
                       const std::shared_ptr<room_voip_session>& record)
{
    std::function<std::set<std::uint64_t>()> audience = std::move(told.compute_users);
    if (!audience)
        audience = [users = std::move(told.users)] { return users; };
    told.to = notice::audience::user_set;
    told.store = false;
    told.compute_users = [audience = std::move(audience), notify = told.notify] {
        presence_hook.run(*notify);
        return audience();
    };
    told.gate = [sessions = voice.sessions, user_id, joined = record != nullptr,
                 record = std::weak_ptr<room_voip_session>(record)](const std::function<void()>& send) {
        const std::lock_guard order(sessions->presence);
        bool holds = false;
        {
            auto lock = sessions->read_lock();
            const auto it = sessions->find(user_id);
            const bool present = it != sessions->end();
            holds = joined ? present && it->second == record.lock() : !present;
        }
        if (holds)
            send();
    };
    return told;
}

// A leave as the users `audience` gives hear it (by default those who may see the room).
notice leave_notice(const room_voice& voice, std::uint64_t channel_id, std::uint64_t room_id, std::uint64_t user_id,
                    const std::set<std::uint64_t>* audience = nullptr)
{
    auto notify = leave_notify(channel_id, room_id, user_id);
    return presence_notice(audience ? notice::user_set(notify, *audience) : room_notice(notify, room_id), voice,
                           user_id, nullptr);
}

// Under the session's write lock: erases the participants `leaves` picks (or, to `end` the
// session for good, all of them, after which no join enters), then wipes the key of a
// session left empty. Who left.
std::vector<std::uint64_t> take_out(const room_voice& voice, const voice_leaver& leaves, bool end)
{
    std::vector<std::uint64_t> left;
    if (!voice)
        return left;
    auto& sessions = *voice.sessions;
    auto lock = sessions.write_lock();
    for (auto it = sessions.begin(); it != sessions.end();) {
        if (end || (it->second && leaves(it->first, *it->second))) {
            left.push_back(it->first);
            it = sessions.erase(it);
        } else {
            ++it;
        }
    }
    if (end)
        sessions.ended = true;
    if (sessions.empty())
        voice.key->shutdown();
    return left;
}

} // namespace

room_voice::entry room_voice::join(const std::shared_ptr<entity>& user, const std::shared_ptr<pqc_socket>& connection,
                                   std::uint32_t client, std::uint64_t user_id, std::uint64_t joined_ms,
                                   std::string& key_bytes, std::uint64_t& key_created) const
{
    join_hook.run();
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
                      ? std::make_shared<room_voip_session>(user, *participant, client)
                      : std::make_shared<room_voip_session>(user, joined_ms, connection, client);
    made.record->set_muted(sessions->muted.contains(user_id));
    participant = made.record;
    key_bytes = key->key.bytes();
    key_created = key->key_created.load();
    return made;
}

std::vector<notice> room_voice::leave(const voice_leaver& leaves) const
{
    std::vector<notice> told;
    for (const auto user_id : take_out(*this, leaves, false))
        told.push_back(leave_notice(*this, channel_id(), room_id(), user_id));
    return told;
}

std::vector<notice> room_voice::withdraw(std::uint64_t user_id, const std::shared_ptr<room_voip_session>& record) const
{
    // A drop, a leave or a later join may have taken or replaced it meanwhile.
    return leave([&](std::uint64_t id, const room_voip_session& participant) {
        return id == user_id && &participant == record.get();
    });
}

notice room_voice::joined(std::shared_ptr<data_notify> notify, std::uint64_t user_id,
                          const std::shared_ptr<room_voip_session>& record) const
{
    return presence_notice(room_notice(std::move(notify), room_id()), *this, user_id, record);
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

std::uint64_t room_voice::room_id() const
{
    const auto row = room ? room->get<room_component>() : nullptr;
    return row ? row->id : 0;
}

void set_room_voice_join_hook(std::function<void()> hook)
{
    join_hook.set(std::move(hook));
}

void set_room_voice_presence_hook(std::function<void(const data_notify&)> hook)
{
    presence_hook.set(std::move(hook));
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

void end_room_voice(std::uint64_t channel_id, std::uint64_t room_id,
                    std::function<std::set<std::uint64_t>()> audience)
{
    const auto owner = global_entity;
    const auto rooms = owner ? owner->get<room_map_component>() : nullptr;
    if (!rooms)
        return;
    // Counted as a removal even when the room is not loaded: a join may be loading it.
    const room_voice voice = voice_of(rooms->remove(room_id));
    auto dropped = take_out(voice, {}, true);
    if (dropped.empty())
        return;
    notice leaves;
    leaves.then = [voice, channel_id, room_id, dropped = std::move(dropped), audience = std::move(audience)] {
        const auto users = audience();
        std::vector<notice> told;
        for (const auto user_id : dropped)
            told.push_back(leave_notice(voice, channel_id, room_id, user_id, &users));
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
        for (auto& one : loaded_room_voice(room_id).leave(
                 [&](std::uint64_t user_id, const room_voip_session&) { return users.contains(user_id); }))
            told.push_back(std::move(one));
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
        for (auto& one : voice_of(room).leave(
                 [user_id](std::uint64_t id, const room_voip_session&) { return id == user_id; }))
            told.push_back(std::move(one));
    return told;
}

std::vector<notice> leave_server_voice(const voice_leaver& leaves)
{
    std::vector<notice> told;
    const auto owner = global_entity;
    const auto rooms = owner ? owner->get<room_map_component>() : nullptr;
    if (!rooms)
        return told;
    for (const auto& room : rooms->loaded())
        if (room->get<room_component>())
            for (auto& one : voice_of(room).leave(leaves))
                told.push_back(std::move(one));
    return told;
}

std::vector<notice> leave_voice_of_shut_out()
{
    const auto owner = global_entity;
    const auto config = owner ? owner->get<config_component>() : nullptr;
    const auto bans = owner ? owner->get<user_ban_set_component>() : nullptr;
    return leave_server_voice([&](std::uint64_t, const room_voip_session& participant) {
        const auto profile = participant.entity ? participant.entity->get<user_component>() : nullptr;
        return profile && !client_served(*profile, participant.client, config.get(), bans.get());
    });
}

std::size_t leave_idle_voice(std::int64_t now, std::chrono::nanoseconds idle)
{
    auto told = leave_server_voice([&](std::uint64_t, const room_voip_session& participant) {
        return is_idle(participant.get_last_active(), now, idle);
    });
    const std::size_t left = told.size();
    for (auto& one : told)
        frame::deliver(std::move(one), nullptr);
    return left;
}

} // namespace tav
