// One room of the database that the running server has loaded: a child of the owner entity
// holding, in this order, the room's row (room_component), its strand, its user map, its
// voice key (room_voip_component) and its voice participants (room_voip_session_map_component).
// Made and kept by the room map until the server stops; loaded before it is shared.
#pragma once

#include "core/shared_entity.h"

#include <memory>

namespace tav {

class room_data;

class room_entity : public shared_entity
{
public:
    using shared_entity::shared_entity;

    // Loads the room component from the room's record.
    void load(const room_data& room);
};

// A new room entity under the parent (the owner entity) with its five components; the voice
// key is not made. Throws tav::exception when no context component is reachable for the
// room's strand.
std::shared_ptr<room_entity> make_room_entity(const std::shared_ptr<entity>& parent);

} // namespace tav
