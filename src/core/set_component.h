// A component holding an unordered set of values under its reader/writer lock: the base of
// the access lists (admin, black and white sets of user hashes; the ban set of global ids).
// Lookups take the lock shared, changes exclusively; each call takes and releases it itself,
// so a sequence of calls is not atomic. Asking again while the calling thread holds the
// write lock throws std::system_error (EDEADLK); a for_each callback must therefore not
// change the same set. Values are copied in and out; no reference to a member escapes
// except the one a for_each callback sees under the read lock.
#pragma once

#include "core/shared_mutex_component.h"

#include <cstddef>
#include <functional>
#include <iterator>
#include <unordered_set>
#include <vector>

namespace tav {

template <typename T, typename Set = std::unordered_set<T>>
class set_component : public shared_mutex_component
{
public:
    using value_type = T;
    using set_type = Set;
    using callback = std::function<void(const T&)>;
    using predicate = std::function<bool(const T&)>;

    using shared_mutex_component::shared_mutex_component;

    void clear() override
    {
        auto lock = write_lock();
        values.clear();
    }

    // True when the value was not yet a member.
    virtual bool add(const T& value)
    {
        auto lock = write_lock();
        return values.insert(value).second;
    }

    // Inserts every value of the range, skipping members. Answers the length of the range,
    // not the number newly inserted.
    template <typename Iterator>
    std::size_t add(Iterator first, Iterator last)
    {
        {
            auto lock = write_lock();
            for (auto it = first; it != last; ++it)
                values.insert(*it);
        }
        return static_cast<std::size_t>(std::distance(first, last));
    }

    template <typename Iterator>
    std::size_t insert(Iterator first, Iterator last)
    {
        return add(first, last);
    }

    // True when the value was a member.
    virtual bool remove(const T& value)
    {
        auto lock = write_lock();
        return values.erase(value) != 0;
    }

    // Whole-value equality: an empty text is found only when it is a member, and texts are
    // compared byte for byte.
    virtual bool contains(const T& value) const
    {
        auto lock = read_lock();
        return values.find(value) != values.end();
    }

    bool empty() const
    {
        auto lock = read_lock();
        return values.empty();
    }

    std::size_t size() const
    {
        auto lock = read_lock();
        return values.size();
    }

    // Calls fn once per member with the read lock held for the whole walk. An empty fn
    // throws std::bad_function_call, but only when there is a member to pass it.
    void for_each(const callback& fn) const
    {
        auto lock = read_lock();
        for (const auto& value : values)
            fn(value);
    }

    // Exchanges the members with those of a plain set: the way to replace or drain the set
    // in one step.
    void swap(Set& other)
    {
        auto lock = write_lock();
        values.swap(other);
    }

    Set get() const
    {
        auto lock = read_lock();
        return values;
    }

    Set get(const predicate& keep) const
    {
        const predicate test = keep;
        Set result;
        auto lock = read_lock();
        for (const auto& value : values)
            if (test(value))
                result.insert(value);
        return result;
    }

    std::vector<T> to_vector() const
    {
        auto lock = read_lock();
        std::vector<T> result;
        result.reserve(values.size());
        result.insert(result.end(), values.begin(), values.end());
        return result;
    }

    std::vector<T> to_vector(const predicate& keep) const
    {
        const predicate test = keep;
        auto lock = read_lock();
        std::vector<T> result;
        result.reserve(values.size());
        for (const auto& value : values)
            if (test(value))
                result.push_back(value);
        return result;
    }

protected:
    // Guarded by the component's lock; derived sets may fill it under the write lock.
    Set values;
};

} // namespace tav
