// The live entity of a room, as the voice commands and the relay reach it: through the
// program-wide owner entity's room map, loading the room on first use. Any worker thread.
#pragma once

#include <cstdint>
#include <memory>

namespace tav {

class entity;

// Empty when the room does not exist or no owner entity or room map is set up. Throws
// sql_exception on a database failure.
std::shared_ptr<entity> find_room_entity(std::uint64_t room_id);

} // namespace tav
