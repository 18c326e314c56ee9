// Every device entity of every user by device id, on the owner entity; several users may
// have devices with the same id. Device creation inserts and the sweep erases under the
// write lock; the fan-out and the console walk it under the read lock. clear takes no lock:
// the owner calls it after the worker threads have been joined.
#pragma once

#include "core/shared_mutex_component.h"

#include <cstdint>
#include <memory>
#include <unordered_map>

namespace tav {

class entity;

class device_multimap_component : public shared_mutex_component,
                                  public std::unordered_multimap<std::uint32_t, std::shared_ptr<entity>>
{
public:
    using map_type = std::unordered_multimap<std::uint32_t, std::shared_ptr<entity>>;

    using shared_mutex_component::shared_mutex_component;

    void clear() override { map_type::clear(); }
};

} // namespace tav
