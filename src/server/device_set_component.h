// A set of 64-bit device keys on the owner entity; the sweep erases a dropped device's key
// under the write lock. clear takes no lock: the owner calls it after the worker threads
// have been joined.
#pragma once

#include "core/shared_mutex_component.h"

#include <cstdint>
#include <unordered_set>

namespace tav {

class device_set_component : public shared_mutex_component, public std::unordered_set<std::uint64_t>
{
public:
    using set_type = std::unordered_set<std::uint64_t>;

    using shared_mutex_component::shared_mutex_component;

    void clear() override { set_type::clear(); }
};

} // namespace tav
