// One user's device entities by device id; one per user entity. Read under the read lock
// (the fan-out copies the devices out and lets go before touching any ring), changed under
// the write lock; no path holds this lock together with the device multimap's. clear takes
// no lock (for use when no other thread reaches the component).
#pragma once

#include "core/shared_mutex_component.h"

#include <cstdint>
#include <memory>
#include <unordered_map>

namespace tav {

class entity;

class device_map_component : public shared_mutex_component,
                             public std::unordered_map<std::uint32_t, std::shared_ptr<entity>>
{
public:
    using map_type = std::unordered_map<std::uint32_t, std::shared_ptr<entity>>;

    using shared_mutex_component::shared_mutex_component;

    void clear() override { map_type::clear(); }
};

} // namespace tav
