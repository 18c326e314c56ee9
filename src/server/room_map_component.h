// The rooms in use, by room id, on the owner entity: a room is loaded from the database the
// first time it is asked for and kept until it is removed or the server stops (later edits
// of its row are not seen). get may run on any worker thread; readers that walk the map take
// the read lock, copy the entities out and let go before working on them. clear takes no
// lock: the owner calls it after the worker threads have been joined.
#pragma once

#include "server/shared_mutex_container.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace tav {

class entity;

using room_map_component_base = shared_mutex_container<std::unordered_map<std::uint64_t, std::shared_ptr<entity>>>;

class room_map_component : public room_map_component_base
{
public:
    using room_map_component_base::shared_mutex_container;

    // The room entity of that id, loaded on first use; empty when the database has no such
    // room (nothing is stored, so the next get asks again). The database is read with no
    // lock of the map held; of two threads loading one room at once, both get the entity
    // that entered the map first. A row read before a removal is read again, so a room whose
    // row is gone never enters the map. Throws sql_exception on a database failure.
    std::shared_ptr<entity> get(std::uint64_t room_id);
    // The room entity only when it is loaded already: never reads the database.
    std::shared_ptr<entity> find_loaded(std::uint64_t room_id) const;
    // Every loaded room entity, copied out under the read lock; in no fixed order.
    std::vector<std::shared_ptr<entity>> loaded() const;

    // Takes the room out of the map, loaded or not, once its row is gone: a load of the room
    // that read the row before this call does not store it afterwards. The entity taken out,
    // or empty.
    std::shared_ptr<entity> remove(std::uint64_t room_id);

    // The count of removals so far: a load notes it before reading a row, and stores the
    // room (admit) only when no removal came in between.
    std::uint64_t removals() const;
    // Stores the loaded room unless a removal came after `removals_before`: the entity that
    // entered the map first, the given one when it enters now, empty when refused.
    std::shared_ptr<entity> admit(std::uint64_t room_id, std::shared_ptr<entity> room,
                                  std::uint64_t removals_before);

    // The rooms whose voice may have participants, so that a walk of the voice costs the rooms
    // in voice, not every room loaded since the start. A join marks its room under the
    // session's write lock and the leave that empties the session unmarks it there: every room
    // with a participant is marked. Its own lock, taken under a session's, never the other way.
    void mark_voiced(std::uint64_t room_id);
    void unmark_voiced(std::uint64_t room_id);
    // The loaded rooms marked voiced, copied out; in no fixed order.
    std::vector<std::shared_ptr<entity>> voiced() const;

private:
    std::uint64_t removals_ = 0; // guarded by the component's lock
    mutable std::mutex voiced_mutex_;
    std::unordered_set<std::uint64_t> voiced_; // guarded by voiced_mutex_
};

} // namespace tav
