#include "server/room_map_component.h"

#include "db/sql_row.h"
#include "db/table/room_table.h"
#include "server/room_entity.h"

namespace tav {

std::shared_ptr<entity> room_map_component::get(std::uint64_t room_id)
{
    {
        auto lock = read_lock();
        if (const auto it = find(room_id); it != end())
            return it->second;
    }

    const auto row = room_get_row(room_id);
    if (!row)
        return nullptr;

    auto room = make_room_entity(get_entity());
    room->load(std::move(*row));

    auto lock = write_lock();
    return try_emplace(room_id, std::move(room)).first->second;
}

} // namespace tav
