// A set of 64-bit device keys on the owner entity; the sweep erases a dropped device's key
// under the write lock. clear takes no lock: the owner calls it after the worker threads
// have been joined.
#pragma once

#include "server/shared_mutex_container.h"

#include <cstdint>
#include <unordered_set>

namespace tav {

using device_set_component_base = shared_mutex_container<std::unordered_set<std::uint64_t>>;

class device_set_component : public device_set_component_base
{
public:
    using device_set_component_base::shared_mutex_container;
};

} // namespace tav
