/*
 * Holds notifications between pings: push fills the ring, and collect erases what the given
 * timestamp covers, then copies out the rest under the same exclusive lock.
 */
#include "server/data_notify_list_component.h"

#include "message/data_notify.h"

#include <algorithm>

namespace tav {

void data_notify_list_component::set_ring_capacity(std::size_t capacity)
{
    auto lock = write_lock();
    ring_capacity_ = capacity;
    if (container_type::capacity() != 0)
        set_capacity(capacity);
}

void data_notify_list_component::push(const std::shared_ptr<data_notify>& notify)
{
    auto lock = write_lock();
    // A ring without storage has size and capacity 0, so it counts as full and the first push
    // allocates; otherwise push_back would store nothing.
    if (container_type::capacity() < ring_capacity_ && container_type::full())
        set_capacity(ring_capacity_);
    push_back(notify);
}

data_notify_list_component::notify_list data_notify_list_component::collect(std::uint64_t since)
{
    {
        // Most pings find nothing waiting: answer those under the shared lock.
        auto lock = read_lock();
        if (container_type::empty())
            return {};
    }

    auto lock = write_lock();
    // With since 200, entries stamped 100 and 200 go and 300 stays; null entries go too.
    const auto stale = [since](const std::shared_ptr<data_notify>& notify) {
        return !notify || notify->timestamp <= since;
    };
    erase(std::remove_if(begin(), end(), stale), end());

    notify_list result;
    result.reserve(container_type::size());
    result.insert(result.end(), begin(), end());
    return result;
}

void data_notify_list_component::reset()
{
    auto lock = write_lock();
    container_type::clear();
}

} // namespace tav
