#include "core/time_component.h"

#include "core/clock.h"

namespace tav {

std::int64_t time_component::touch()
{
    std::int64_t now = system_nanoseconds();
    stamp_.store(now, std::memory_order_relaxed);
    return now;
}

std::int64_t time_component::elapsed_nanoseconds() const
{
    // One read of the stamp: a clear between a check and a second read would leave the whole
    // time since the epoch.
    const std::int64_t stamp = get();
    return stamp != 0 ? system_nanoseconds() - stamp : 0;
}

std::int64_t time_component::elapsed_microseconds() const { return elapsed_nanoseconds() / 1'000; }
std::int64_t time_component::elapsed_milliseconds() const { return elapsed_nanoseconds() / 1'000'000; }
std::int64_t time_component::elapsed_seconds() const { return elapsed_nanoseconds() / 1'000'000'000; }
std::int64_t time_component::elapsed_minutes() const { return elapsed_seconds() / 60; }
std::int64_t time_component::elapsed_hours() const { return elapsed_seconds() / 3600; }

std::string time_component::to_string() const
{
    const std::int64_t stamp = get();
    if (stamp == 0)
        return "00:00:00";
    return format_minutes_seconds((system_nanoseconds() - stamp) / 1'000'000);
}

} // namespace tav
