// A device's ring of the notifications addressed to it: the newest ones, oldest first, kept
// until the client collects them with a ping. Its storage is allocated at the first push
// (most devices of idle sessions never get one); a full ring drops its oldest entry in place
// and never allocates again. Entries are shared: one notify object sits
// in the ring of every device it was sent to and is never changed. The ring operations take
// the component's lock themselves; clear releases every entry without the lock and keeps the
// capacity (for use when no other thread reaches the component). A lock failure throws std::system_error.
#pragma once

#include "server/shared_mutex_container.h"

#include <boost/circular_buffer.hpp>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace tav {

class data_notify;

using data_notify_list_component_base = shared_mutex_container<boost::circular_buffer<std::shared_ptr<data_notify>>>;

class data_notify_list_component : public data_notify_list_component_base
{
public:
    using notify_list = std::vector<std::shared_ptr<data_notify>>;

    // The capacity that make_device_entity gives every ring.
    static constexpr std::size_t default_capacity = 128;

    // Capacity 0 until the first push after set_ring_capacity.
    using data_notify_list_component_base::shared_mutex_container;

    // The ring's size from its first push on.
    void set_ring_capacity(std::size_t capacity);

    // Appends as the newest entry, dropping the oldest when the ring is full.
    void push(const std::shared_ptr<data_notify>& notify);

    // Removes every entry whose timestamp (milliseconds) is at most `since` and answers the
    // rest, oldest first; they stay in the ring, so a later collect with a lower `since`
    // answers them again.
    notify_list collect(std::uint64_t since);

    // Releases every entry; the capacity stays.
    void reset();

private:
    std::size_t ring_capacity_ = 0; // guarded by the component's lock
};

} // namespace tav
