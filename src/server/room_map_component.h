// The rooms in use, by room id, on the owner entity: a room is loaded from the database the
// first time it is asked for and kept until the server stops (later edits of its row are
// not seen). get may run on any worker thread; readers that walk the map take the read
// lock, copy the entities out and let go before working on them. clear takes no lock: the
// owner calls it after the worker threads have been joined.
#pragma once

#include "server/shared_mutex_container.h"

#include <cstdint>
#include <memory>
#include <unordered_map>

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
    // that entered the map first. Throws sql_exception on a database failure.
    std::shared_ptr<entity> get(std::uint64_t room_id);
};

} // namespace tav
