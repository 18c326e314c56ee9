// One room's users by user id, guarded by the component's lock (read to read, write to
// change). clear takes no lock.
#pragma once

#include "core/shared_mutex_component.h"

#include <cstdint>
#include <memory>
#include <unordered_map>

namespace tav {

class entity;

class room_user_map_component : public shared_mutex_component,
                                public std::unordered_map<std::uint64_t, std::shared_ptr<entity>>
{
public:
    using map_type = std::unordered_map<std::uint64_t, std::shared_ptr<entity>>;

    using shared_mutex_component::shared_mutex_component;

    void clear() override { map_type::clear(); }
};

} // namespace tav
