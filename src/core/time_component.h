// One time stamp, in nanoseconds since the epoch on the system clock; 0 means unset. A
// device's last activity: written by the thread handling the device, read by the console
// and the sweep without a lock (a relaxed atomic word).
#pragma once

#include "core/component.h"

#include <atomic>
#include <cstdint>
#include <string>

namespace tav {

class time_component : public component
{
public:
    using component::component;

    // Stamps the current time. (The returning form is `touch`.)
    void update() override { touch(); }
    std::int64_t touch();
    void clear() override { stamp_.store(0, std::memory_order_relaxed); }
    bool valid() const override { return stamp_.load(std::memory_order_relaxed) != 0; }

    std::int64_t get() const { return stamp_.load(std::memory_order_relaxed); }
    void set(std::int64_t nanoseconds) { stamp_.store(nanoseconds, std::memory_order_relaxed); }

    // Each is 0 while unset, else the time since the stamp truncated to the unit.
    std::int64_t elapsed_hours() const;
    std::int64_t elapsed_minutes() const;
    std::int64_t elapsed_seconds() const;
    std::int64_t elapsed_milliseconds() const;
    std::int64_t elapsed_microseconds() const;
    std::int64_t elapsed_nanoseconds() const;
    // "mm:ss" of the current hour; "00:00:00" while unset.
    std::string to_string() const;

private:
    std::atomic<std::int64_t> stamp_{0};
};

} // namespace tav
