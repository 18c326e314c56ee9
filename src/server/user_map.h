// The index tags and key functions of the user map. Both keys are read from the entity's
// user_component on every call; they are never stored in the map. An entity without a user
// component answers 0 and an empty hash (the map refuses such entities).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace tav {

class entity;

namespace user_map {

struct id
{};
struct hash
{};

std::uint64_t get_id(const std::shared_ptr<entity>& user);
// The raw hash bytes; valid while the entity holds its user component.
const std::string& get_hash(const std::shared_ptr<entity>& user);

} // namespace user_map
} // namespace tav
