// A component that is also a container, guarded by the component's read/write lock: the
// base of the server's maps and lists. Users take read_lock() to read the container and
// write_lock() to change it; the container's own operations take no lock. clear empties it
// without a lock, for use when no other thread reaches the component (the owner's stop).
#pragma once

#include "core/shared_mutex_component.h"

namespace tav {

template <typename Container>
class shared_mutex_container : public shared_mutex_component, public Container
{
public:
    using container_type = Container;

    using shared_mutex_component::shared_mutex_component;

    void clear() override { Container::clear(); }
};

} // namespace tav
