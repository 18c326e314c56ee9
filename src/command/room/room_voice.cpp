#include "command/room/room_voice.h"

#include "core/entity.h"
#include "core/global_entity.h"
#include "core/test_hook.h"
#include "db/table/config_component.h"
#include "db/table/room_table.h"
#include "message/room/room_fieldless_messages.h"
#include "server/sight_losses.h"
#include "server/connected_audience.h"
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
#include <optional>
#include <utility>
#include <vector>

namespace tav {

namespace {

test_hook<> join_hook;
test_hook<> written_hook;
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

std::shared_ptr<room_map_component> room_map()
{
    const auto owner = global_entity;
    return owner ? owner->get<room_map_component>() : nullptr;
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

// One piece of a room's presence news: the user joined (`record`, the record its join wrote)
// or left (no record). The record is held weakly: one that is gone no longer holds.
struct presence_news
{
    std::shared_ptr<data_notify> notify;
    std::uint64_t user_id = 0;
    std::weak_ptr<room_voip_session> record;
    bool joined = false;
};

using sight_source = sight_ask;

// Whether the news is still true of the session: the user's record is still the one its join
// wrote, or the user has none; and the room is not removed (its removal tells its end, so
// nothing of it is heard after). Takes the map's read lock, under the presence queue's lock.
bool still_holds(const room_voip_session_map_component& sessions, const presence_news& news)
{
    auto lock = sessions.read_lock();
    if (sessions.ended)
        return false;
    const auto it = sessions.find(news.user_id);
    const bool present = it != sessions.end();
    return news.joined ? present && it->second == news.record.lock() : !present;
}

// Tells a room's presence news of one change, not stored. In the fan-out task, the audience
// (by default who may see the room) is asked once for all of it and the connected devices it
// admits gathered once. Then, under the presence queue's lock, each piece is only checked and
// queued while it still holds, so that a notify that a later change overtook is dropped and
// the devices hear the rest in the order of the session's changes; each is sealed for them
// outside every lock as it goes. A read that fails, or that a retry of the room's waits for
// (the database out of reach), leaves the pieces to read it as they go: a leave already taken
// is still told.
notice presence_notice(const room_voice& voice, std::uint64_t channel_id, std::vector<presence_news> news,
                       sight_source audience)
{
    auto first = news.front().notify;
    const auto source = std::make_shared<const sight_source>(std::move(audience));
    // The channel's count of losses of sight told before the sight is read: one since makes the
    // queue read it again.
    struct first_read
    {
        bool started = false;
        std::uint64_t at = 0;
        bool failed = false;
    };
    const auto read = std::make_shared<first_read>();
    // Run once, by whichever of the two asks comes first: the hook, and the count before the read.
    const auto before_read = [read, channel_id, news] {
        if (read->started)
            return;
        read->started = true;
        for (const auto& one : news)
            presence_hook.run(*one.notify);
        read->at = sight_losses(channel_id);
    };
    // Read as the room's queue lets it: not while its reads fail (its retry reads for all that
    // waits), the lines of a failure bounded.
    const auto read_ahead = [sessions = voice.sessions, read](const std::function<void()>& asking) {
        if (!sessions->presence.read_ahead(asking))
            read->failed = true;
    };
    sight_ask asked{[source, before_read, read_ahead](const std::set<std::uint64_t>& connected) {
                        before_read();
                        sight_ask::admitted seen = std::set<std::uint64_t>();
                        read_ahead([&] { seen = source->among(connected); });
                        return seen;
                    },
                    [source, before_read, read_ahead](std::size_t limit) {
                        before_read();
                        sight_ask::bounded seen{false, std::set<std::uint64_t>()};
                        read_ahead([&] { seen = source->within(limit); });
                        return seen;
                    },
                    [source, read_ahead] {
                        bool gone = false;
                        if (source->gone)
                            read_ahead([&] { gone = source->gone(); });
                        return gone;
                    }};
    notice told = notice::computed_sight(std::move(first), std::move(asked));
    told.store = false;
    told.tell = [sessions = voice.sessions, news = std::move(news), source, read,
                 channel_id](std::shared_ptr<const connected_audience> gathered) {
        const auto devices = read->failed ? nullptr : std::move(gathered);
        const auto read_again = [source] {
            return std::make_shared<const connected_audience>(connected_audience::asking(*source));
        };
        std::vector<presence_queue::news> pieces;
        pieces.reserve(news.size());
        for (const auto& one : news)
            pieces.push_back({one.user_id, channel_id, [sessions, one] { return still_holds(*sessions, one); },
                              one.notify, devices, read->at, read_again});
        sessions->presence.tell(std::move(pieces));
    };
    return told;
}

// The leaves of the users, one notice for the room, told to those `audience` gives.
std::vector<notice> leave_notices(const room_voice& voice, std::uint64_t channel_id, std::uint64_t room_id,
                                  const std::vector<std::uint64_t>& left, sight_source audience)
{
    std::vector<notice> told;
    if (left.empty())
        return told;
    std::vector<presence_news> news;
    news.reserve(left.size());
    for (const auto user_id : left)
        news.push_back({leave_notify(channel_id, room_id, user_id), user_id, {}, false});
    told.push_back(presence_notice(voice, channel_id, std::move(news), std::move(audience)));
    return told;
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
    if (sessions.empty()) {
        voice.key->shutdown();
        if (const auto rooms = room_map())
            rooms->unmark_voiced(voice.room_id());
    }
    return left;
}

// Takes the participants `leaves` picks out of the voice of the channels' rooms, found among
// the rooms in voice: no database read, so a channel whose rows are gone already still ends its
// voice. In ascending channel and room id.
std::vector<notice> leave_voice_in_channels(const std::set<std::uint64_t>& channels, const voice_leaver& leaves)
{
    std::vector<notice> told;
    const auto rooms = room_map();
    if (channels.empty() || !rooms)
        return told;
    std::map<std::pair<std::uint64_t, std::uint64_t>, std::shared_ptr<entity>> in_channels;
    for (auto& room : rooms->voiced())
        if (const auto row = room->get<room_component>(); row && channels.contains(row->channel_id))
            in_channels.emplace(std::pair{row->channel_id, row->id}, std::move(room));
    for (const auto& [where, room] : in_channels)
        for (auto& one : voice_of(room).leave(leaves))
            told.push_back(std::move(one));
    return told;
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
        if (const auto rooms = room_map())
            rooms->mark_voiced(room_id());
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
    return leave_notices(*this, channel_id(), room_id(), take_out(*this, leaves, false), room_sight(room_id()));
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
    return presence_notice(*this, channel_id(), {{std::move(notify), user_id, record, true}}, room_sight(room_id()));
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

void set_room_voice_written_hook(std::function<void()> hook)
{
    written_hook.set(std::move(hook));
}

void run_room_voice_written_hook()
{
    written_hook.run();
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
    const auto rooms = room_map();
    return voice_of(rooms ? rooms->find_loaded(room_id) : nullptr);
}

void end_room_voice(std::uint64_t room_id)
{
    const auto rooms = room_map();
    if (!rooms)
        return;
    // Counted as a removal even when the room is not loaded: a join may be loading it.
    take_out(voice_of(rooms->remove(room_id)), {}, true);
}

std::vector<notice> leave_channel_voice(std::uint64_t channel_id, const std::set<std::uint64_t>& users)
{
    if (users.empty())
        return {};
    return leave_channel_voice(channel_id,
                               [&](std::uint64_t user_id, const room_voip_session&) { return users.contains(user_id); });
}

std::vector<notice> leave_channel_voice(std::uint64_t channel_id, const voice_leaver& leaves)
{
    return leave_voice_in_channels({channel_id}, leaves);
}

std::vector<notice> leave_channels_voice(std::uint64_t user_id, const std::set<std::uint64_t>& channels)
{
    return leave_voice_in_channels(
        channels, [user_id](std::uint64_t id, const room_voip_session&) { return id == user_id; });
}

std::vector<notice> leave_server_voice(const voice_leaver& leaves)
{
    std::vector<notice> told;
    const auto rooms = room_map();
    if (!rooms)
        return told;
    for (const auto& room : rooms->voiced())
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
    std::size_t left = 0;
    auto told = leave_server_voice([&](std::uint64_t, const room_voip_session& participant) {
        const bool silent = is_idle(participant.get_last_active(), now, idle);
        left += silent ? 1 : 0;
        return silent;
    });
    for (auto& one : told)
        frame::deliver(std::move(one), nullptr);
    return left;
}

} // namespace tav
