// A component holding an unordered set of values under its reader/writer lock: the base of
// the access lists (admin, black and white sets of user hashes). Lookups take the lock
// shared, changes exclusively; each call takes and releases it itself. Asking again while
// the calling thread holds the write lock throws std::system_error (EDEADLK).
#pragma once

#include "core/shared_mutex_component.h"

#include <unordered_set>

namespace tav {

template <typename T, typename Set = std::unordered_set<T>>
class set_component : public shared_mutex_component
{
public:
    using value_type = T;
    using set_type = Set;

    using shared_mutex_component::shared_mutex_component;

    // True when the value was not yet a member.
    virtual bool add(const T& value)
    {
        auto lock = write_lock();
        return values.insert(value).second;
    }

    // Whole-value equality: an empty text is found only when it is a member, and texts are
    // compared byte for byte.
    virtual bool contains(const T& value) const
    {
        auto lock = read_lock();
        return values.find(value) != values.end();
    }

protected:
    // Guarded by the component's lock; derived sets fill it under the write lock.
    Set values;
};

} // namespace tav
