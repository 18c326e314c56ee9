/*
 * Builds a room as an entity with five components and fills its row component from a database
 * record. make_room_entity has to come before load, because load uses the room component without
 * checking that it exists.
 */
#include "server/room_entity.h"

#include "server/room_component.h"
#include "server/room_strand_component.h"
#include "server/room_user_map_component.h"
#include "server/room_voip_component.h"
#include "server/room_voip_session_map_component.h"

namespace tav {

void room_entity::load(const room_data& room)
{
    get<room_component>()->load(room);
}

std::shared_ptr<room_entity> make_room_entity(const std::shared_ptr<entity>& parent)
{
    auto room = std::make_shared<room_entity>(parent);
    room->add<room_component>();
    room->add<room_strand_component>();
    room->add<room_user_map_component>();
    room->add<room_voip_component>();
    room->add<room_voip_session_map_component>();
    return room;
}

} // namespace tav
