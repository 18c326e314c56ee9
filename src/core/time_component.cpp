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
    return valid() ? system_nanoseconds() - get() : 0;
}

std::int64_t time_component::elapsed_microseconds() const { return elapsed_nanoseconds() / 1'000; }
std::int64_t time_component::elapsed_milliseconds() const { return elapsed_nanoseconds() / 1'000'000; }
std::int64_t time_component::elapsed_seconds() const { return elapsed_nanoseconds() / 1'000'000'000; }
std::int64_t time_component::elapsed_minutes() const { return elapsed_seconds() / 60; }
std::int64_t time_component::elapsed_hours() const { return elapsed_seconds() / 3600; }

std::string time_component::to_string() const
{
    if (!valid())
        return "00:00:00";
    return format_minutes_seconds(elapsed_milliseconds());
}

} // namespace tav
