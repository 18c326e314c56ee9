/*
 * Reaches the room map through the global entity, checking each pointer so that an absent one
 * yields an empty result.
 */
#include "server/find_room_entity.h"

#include "core/entity.h"
#include "core/global_entity.h"
#include "server/room_map_component.h"

namespace tav {

std::shared_ptr<entity> find_room_entity(std::uint64_t room_id)
{
    const auto rooms = global_entity ? global_entity->get<room_map_component>() : nullptr;
    return rooms ? rooms->get(room_id) : nullptr;
}

} // namespace tav
