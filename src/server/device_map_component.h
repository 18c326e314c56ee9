// One user's device entities by device id; one per user entity. Read under the read lock
// (the fan-out copies the devices out and lets go before touching any ring), changed under
// the write lock; no path holds this lock together with the device multimap's. clear takes
// no lock (for use when no other thread reaches the component).
#pragma once

#include "server/shared_mutex_container.h"

#include <cstdint>
#include <memory>
#include <unordered_map>

namespace tav {

class entity;

using device_map_component_base = shared_mutex_container<std::unordered_map<std::uint32_t, std::shared_ptr<entity>>>;

class device_map_component : public device_map_component_base
{
public:
    using device_map_component_base::shared_mutex_container;
};

} // namespace tav
