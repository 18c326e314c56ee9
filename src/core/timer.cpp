/*
 * Stores the system clock's nanoseconds at the start and subtracts them from a later reading to
 * get the elapsed time.
 */
#include "core/timer.h"

#include "core/clock.h"

namespace tav {

std::int64_t timer::start()
{
    time_point_ = system_nanoseconds();
    return time_point_;
}

std::int64_t timer::elapsed() const
{
    return empty() ? 0 : system_nanoseconds() - time_point_;
}

std::string timer::to_string() const
{
    return format_minutes_seconds(milliseconds());
}

} // namespace tav
