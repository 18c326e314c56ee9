// A component carrying a readers-writer lock: the base of the map and list components,
// which take the read lock to read their container and the write lock to change it. Not
// recursive; asking again while holding the write lock throws std::system_error (EDEADLK).
#pragma once

#include "core/component.h"

#include <mutex>
#include <shared_mutex>

namespace tav {

class shared_mutex_component : public component
{
public:
    using component::component;

    std::shared_lock<std::shared_mutex> read_lock() const { return std::shared_lock(mutex_); }
    std::unique_lock<std::shared_mutex> write_lock() const { return std::unique_lock(mutex_); }

private:
    mutable std::shared_mutex mutex_;
};

} // namespace tav
