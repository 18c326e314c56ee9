// Every device entity of every user by device id, on the owner entity; several users may
// have devices with the same id. Device creation inserts and the sweep erases under the
// write lock; the fan-out and the console walk it under the read lock. clear takes no lock:
// the owner calls it after the worker threads have been joined.
#pragma once

#include "server/shared_mutex_container.h"

#include <cstdint>
#include <memory>
#include <unordered_map>

namespace tav {

class entity;

using device_multimap_component_base =
    shared_mutex_container<std::unordered_multimap<std::uint32_t, std::shared_ptr<entity>>>;

class device_multimap_component : public device_multimap_component_base
{
public:
    using device_multimap_component_base::shared_mutex_container;
};

} // namespace tav
