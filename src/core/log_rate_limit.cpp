/*
 * Sorts events into lines to write and a held-back count, all under one lock. Handing the count
 * out and zeroing it are one locked step, so no two callers report the same events.
 */
#include "core/log_rate_limit.h"

#include <utility>

namespace tav {

log_rate_limit::verdict log_rate_limit::admit(clock::time_point now, std::uint64_t count)
{
    std::lock_guard hold(lock_);
    verdict result;
    ++total_;
    if (!started_ || now - start_ >= period_) {
        result.held_back = std::exchange(held_, 0);
        result.opens = true;
        started_ = true;
        // The period starts at this event, not on a fixed grid: with 10 s periods, events at 0 s
        // and 13 s make the second period end at 23 s.
        start_ = now;
        logged_ = 0;
    }
    if (logged_ < burst_) {
        ++logged_;
        result.log = true;
    } else {
        // Tested before the addition; once take empties the count in mid-period, the next held
        // event reports first_held again.
        result.first_held = held_ == 0;
        held_ += count;
    }
    result.ends = start_ + period_;
    return result;
}

std::uint64_t log_rate_limit::take_ended(clock::time_point now)
{
    std::lock_guard hold(lock_);
    if (held_ == 0 || now - start_ < period_)
        return 0;
    return std::exchange(held_, 0);
}

std::optional<log_rate_limit::clock::time_point> log_rate_limit::due() const
{
    std::lock_guard hold(lock_);
    if (held_ == 0)
        return std::nullopt;
    return start_ + period_;
}

std::uint64_t log_rate_limit::take()
{
    std::lock_guard hold(lock_);
    return std::exchange(held_, 0);
}

std::uint64_t log_rate_limit::total() const
{
    std::lock_guard hold(lock_);
    return total_;
}

} // namespace tav
