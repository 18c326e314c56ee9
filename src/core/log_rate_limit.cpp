#include "core/log_rate_limit.h"

#include <utility>

namespace tav {

log_rate_limit::verdict log_rate_limit::admit(clock::time_point now)
{
    std::lock_guard hold(lock_);
    verdict result;
    ++total_;
    if (!started_ || now - start_ >= period_) {
        result.held_back = std::exchange(held_, 0);
        started_ = true;
        start_ = now;
        logged_ = 0;
    }
    if (logged_ < burst_) {
        ++logged_;
        result.log = true;
    } else {
        ++held_;
    }
    return result;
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
