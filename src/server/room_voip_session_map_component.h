// A room's voice participants by user id, at most one session per user. Joins and leaves
// change it under the write lock (and make or wipe the room's voice key there); finds, lists
// and the relay read it under the read lock; the sweep copies the sessions out under the
// read lock before judging them. clear takes no lock. Once the room is removed the session
// is ended for good: no join enters it. The moderator mutes of the running session live here
// too, apart from the records, so that a participant's leave and join keep them.
#pragma once

#include "server/presence_queue.h"
#include "server/shared_mutex_container.h"

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <unordered_set>

namespace tav {

class room_voip_session;

using room_voip_session_map_component_base =
    shared_mutex_container<std::unordered_map<std::uint64_t, std::shared_ptr<room_voip_session>>>;

class room_voip_session_map_component : public room_voip_session_map_component_base
{
public:
    using room_voip_session_map_component_base::shared_mutex_container;

    // Set, under the write lock, when the room is removed: a join that found the room just
    // before then must not open a session nobody can end. Read under either lock.
    bool ended = false;
    // The users a moderator muted in the running session: each was a participant when muted,
    // so the set holds no more ids than have taken part. An unmute takes its id out; the mutes
    // end with the session (emptied by the join that opens the next one). Guarded by the
    // map's lock; a participant's record carries a copy of its bit for the relay.
    std::unordered_set<std::uint64_t> muted;
    // The joins and leaves of the session as they are told, checked against the session and
    // sent in that order, so that the devices hear them in the order of the session's changes.
    // Its lock is taken before the map's lock, never under it.
    presence_queue presence;
};

} // namespace tav
