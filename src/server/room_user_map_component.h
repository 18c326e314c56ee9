// One room's users by user id, guarded by the component's lock (read to read, write to
// change). clear takes no lock.
#pragma once

#include "server/shared_mutex_container.h"

#include <cstdint>
#include <memory>
#include <unordered_map>

namespace tav {

class entity;

using room_user_map_component_base = shared_mutex_container<std::unordered_map<std::uint64_t, std::shared_ptr<entity>>>;

class room_user_map_component : public room_user_map_component_base
{
public:
    using room_user_map_component_base::shared_mutex_container;
};

} // namespace tav
