// The voice state of a live room as the voice commands reach it, the end of a room's voice
// session when the room goes, and every leave: a participant's own, of users who can no
// longer see the room or whom the server no longer serves, and of the silent. Joins and
// leaves change the participants under the session map's write lock, which also orders the
// key's making and wiping; lists, mutes and the relay read it under the read lock. Joins and
// leaves reach the connected devices of those who may see the room in the order of the
// session's changes: each is checked and queued under the session's presence lock, and only
// while it still holds (a join while its record is the user's, a leave while the user has
// none), then sealed and sent outside every lock, so a notify that a later change overtook is
// dropped and the last one a device hears of a user matches the session. Every record that
// leaves the session, whatever the path, gives such a leave, so no record a join wrote can
// hide a leave and then go untold.
#pragma once

#include "command/room/room_command.h"
#include "net/net_fwd.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace tav {

class data_notify;
class entity;
class room_voip_component;
class room_voip_session;
class room_voip_session_map_component;

// Picks a participant to leave, by its user id and its record; called under the session
// map's write lock, so it must take no lock of that map.
using voice_leaver = std::function<bool(std::uint64_t user_id, const room_voip_session& participant)>;

struct room_voice
{
    std::shared_ptr<entity> room;
    std::shared_ptr<room_voip_component> key;
    std::shared_ptr<room_voip_session_map_component> sessions;

    explicit operator bool() const { return room && key && sessions; }

    // What a join wrote: the user's new record, and whether it replaced one of the user's.
    struct entry
    {
        std::shared_ptr<room_voip_session> record;
        bool replaced = false;

        explicit operator bool() const { return record != nullptr; }
    };

    // Puts the user, joining over `connection` as `client` (the request's global id), into
    // the session and copies the key out under the same lock. A join into an empty session
    // opens a new one: a new key, and no mute of the session before. A repeated join over the
    // connection that holds the user's record keeps its join time, endpoint and newest
    // sequence; a join over another connection (a client that reconnected, or another device)
    // starts afresh from `joined_ms`. The record's mute is the session's mute of the user.
    // Empty, with nothing changed, once the room was removed.
    entry join(const std::shared_ptr<entity>& user, const std::shared_ptr<pqc_socket>& connection,
               std::uint32_t client, std::uint64_t user_id, std::uint64_t joined_ms, std::string& key_bytes,
               std::uint64_t& key_created) const;
    // The one way out of the session, for every leave: the participants `leaves` picks are
    // erased under the write lock, the key of a session left empty is wiped, and their leaves
    // give one notice (none when nobody left) for the users who may see the room when it is
    // delivered (not stored), who are asked once for all of them.
    std::vector<notice> leave(const voice_leaver& leaves) const;
    // Takes back a join refused after its write: the user leaves (as above) when its record
    // is still `record`. The leave is told even when nobody heard of the join: while the
    // record was there, a leave of the user's earlier record was dropped as overtaken.
    std::vector<notice> withdraw(std::uint64_t user_id, const std::shared_ptr<room_voip_session>& record) const;
    // A join's notice for the users who may see the room (not stored), sent only while
    // `record` is still the user's.
    notice joined(std::shared_ptr<data_notify> notify, std::uint64_t user_id,
                  const std::shared_ptr<room_voip_session>& record) const;
    bool has_participant(std::uint64_t user_id) const;
    // The room's channel and id, as loaded.
    std::uint64_t channel_id() const;
    std::uint64_t room_id() const;
};

// Runs, when set, in each join after its checks and before its record is written, on the
// joining request's thread: lets a test land a loss of sight in between. An empty hook
// removes it. Any thread.
void set_room_voice_join_hook(std::function<void()> hook);
// Runs, when set, in each join after its record is written and before what let it in is
// asked again, on the joining request's thread: lets a test tell a leave while the record is
// there. An empty hook removes it. Any thread.
void set_room_voice_written_hook(std::function<void()> hook);
void run_room_voice_written_hook();
// Runs, when set, for each join or leave in its fan-out task before its audience is read: lets
// a test hold one notify back while later changes are told. An empty hook removes it.
void set_room_voice_presence_hook(std::function<void(const data_notify&)> hook);

// The voice state of the room, loading the room on first use; empty when there is no such room.
room_voice find_room_voice(std::uint64_t room_id);
// The voice state of a room that is loaded already, without a database read: a room with
// participants was loaded by their joins. Empty otherwise.
room_voice loaded_room_voice(std::uint64_t room_id);

// For a command whose room must exist: the room's voice state kept in `found`, or an early
// answer with status 8 (no text: a missing room is no refusal).
template <class Context>
verdict require_room_voice(Context& call, room_voice& found)
{
    found = find_room_voice(call.request->room_id);
    if (found)
        return verdict::proceed();
    call.response->status = data_status::invalid_object;
    return verdict::answer();
}

// Access to the room (or the admin flag), then the room's voice state in the call's state.
template <class Context>
verdict room_voice_access(Context& call)
{
    const verdict access = room_access(call);
    return access.refused() ? access : require_room_voice(call, call.state);
}

// Ends the voice session of a room whose row is gone and takes the room out of the room map:
// every participant is dropped, the key is wiped and no later join enters the session. A
// load of the room that read the row before the removal does not store it afterwards. No
// leave is told: the room's removal tells its end to whoever saw it, and news of the room
// still waiting (its presence queue) is dropped, so that nobody hears of the room after its
// removal. The caller may be on the server strand.
void end_room_voice(std::uint64_t room_id);

// Takes `users` out of the voice sessions of the channel's rooms (room_voice::leave), found
// among the rooms in voice: no database read, so it serves a channel whose rows are gone too.
// For users who lost sight of the channel; called in a fan-out task.
std::vector<notice> leave_channel_voice(std::uint64_t channel_id, const std::set<std::uint64_t>& users);
// The same for the participants `leaves` picks, whoever they are.
std::vector<notice> leave_channel_voice(std::uint64_t channel_id, const voice_leaver& leaves);

// The same for one user who lost sight of several channels at once, in the loaded rooms of
// those channels, in ascending channel and room id. Reads no database; called in a fan-out
// task.
std::vector<notice> leave_channels_voice(std::uint64_t user_id, const std::set<std::uint64_t>& channels);

// The same in every room in voice, for the participants `leaves` picks: for users shut out of
// the whole server (a removed user). Reads no database; called in a fan-out task.
std::vector<notice> leave_server_voice(const voice_leaver& leaves);
// leave_server_voice for every participant whose client the server no longer serves
// (client_served): a user it no longer admits (after a blacklisting, an unlisting from the
// whitelist, the server made private, a demotion), or a record that a banned client holds
// (after the ban set's reload). The user's records held by its other clients stay.
std::vector<notice> leave_voice_of_shut_out();

// The sweep's step for voice: every participant silent for `idle` (its last packet, or its
// join, at least that old at `now`, system-clock nanoseconds) leaves, as above, and the rooms
// are told from fan-out tasks. Answers how many left. Reads no database.
std::size_t leave_idle_voice(std::int64_t now, std::chrono::nanoseconds idle);

} // namespace tav
