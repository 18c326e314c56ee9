// A room's voice participants by user id, at most one session per user. Joins and leaves
// change it under the write lock (and make or wipe the room's voice key there); finds, lists
// and the relay read it under the read lock; the sweep copies the sessions out under the
// read lock before judging them. clear takes no lock. Once the room is removed the session
// is ended for good: no join enters it.
#pragma once

#include "server/shared_mutex_container.h"

#include <cstdint>
#include <memory>
#include <unordered_map>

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
};

} // namespace tav
