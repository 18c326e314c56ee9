/*
 * Keeps one shared entity per room id and fills the map from the database on demand. get looks up
 * under the read lock, reads the row and builds the entity with no lock held, then leaves admit to
 * decide under the write lock. remove and admit share the removals_ counter, which tells a load
 * that its row may be stale.
 */
#include "server/room_map_component.h"

#include "db/table/room_table.h"
#include "message/room_data.h"
#include "server/room_entity.h"

namespace tav {

std::shared_ptr<entity> room_map_component::get(std::uint64_t room_id)
{
    for (;;) {
        std::uint64_t before = 0;
        {
            auto lock = read_lock();
            if (const auto it = find(room_id); it != end())
                return it->second;
            // Noted under the same lock as the failed lookup, so no removal can slip in between:
            // noted as 3, it is 4 when admit compares after a removal, and the loop reads the row
            // again.
            before = removals_;
        }

        const auto record = room_get(room_id);
        if (!record)
            return nullptr;

        auto room = make_room_entity(get_entity());
        room->load(*record);
        // Refused only when a removal came meanwhile: the row is read again, and is gone if
        // the removal was this room's.
        if (auto admitted = admit(room_id, std::move(room), before))
            return admitted;
    }
}

std::shared_ptr<entity> room_map_component::find_loaded(std::uint64_t room_id) const
{
    auto lock = read_lock();
    const auto it = find(room_id);
    return it == end() ? nullptr : it->second;
}

std::vector<std::shared_ptr<entity>> room_map_component::loaded() const
{
    std::vector<std::shared_ptr<entity>> rooms;
    auto lock = read_lock();
    rooms.reserve(size());
    for (const auto& [id, room] : *this)
        if (room)
            rooms.push_back(room);
    return rooms;
}

void room_map_component::mark_voiced(std::uint64_t room_id)
{
    const std::lock_guard lock(voiced_mutex_);
    voiced_.insert(room_id);
}

void room_map_component::unmark_voiced(std::uint64_t room_id)
{
    const std::lock_guard lock(voiced_mutex_);
    voiced_.erase(room_id);
}

std::vector<std::shared_ptr<entity>> room_map_component::voiced() const
{
    std::vector<std::uint64_t> ids;
    {
        // This mutex is released before the map's lock is taken, so the two are not held together
        // here; an id whose room has since left the map is skipped below.
        const std::lock_guard lock(voiced_mutex_);
        ids.assign(voiced_.begin(), voiced_.end());
    }
    std::vector<std::shared_ptr<entity>> rooms;
    rooms.reserve(ids.size());
    auto lock = read_lock();
    for (const auto room_id : ids)
        if (const auto it = find(room_id); it != end() && it->second)
            rooms.push_back(it->second);
    return rooms;
}

std::shared_ptr<entity> room_map_component::remove(std::uint64_t room_id)
{
    auto lock = write_lock();
    // Counted even when the room is not in the map, since a load holding its old row may be under
    // way. Loads of other rooms then repeat too.
    ++removals_;
    const auto it = find(room_id);
    if (it == end())
        return nullptr;
    auto room = std::move(it->second);
    erase(it);
    return room;
}

std::uint64_t room_map_component::removals() const
{
    auto lock = read_lock();
    return removals_;
}

std::shared_ptr<entity> room_map_component::admit(std::uint64_t room_id, std::shared_ptr<entity> room,
                                                  std::uint64_t removals_before)
{
    auto lock = write_lock();
    // An entry found here has outlived every removal so far, so it is returned even if the count
    // has moved.
    if (const auto it = find(room_id); it != end())
        return it->second;
    if (removals_ != removals_before)
        return nullptr;
    return emplace(room_id, std::move(room)).first->second;
}

} // namespace tav
