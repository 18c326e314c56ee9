// One moment of the system clock and the time elapsed since it; a session's activity
// timer. Owned by one session; readers elsewhere read a single 64-bit word.
#pragma once

#include <cstdint>
#include <string>

namespace tav {

class timer
{
public:
    timer() = default;
    explicit timer(std::int64_t time_point) : time_point_(time_point) {}

    std::int64_t start();
    void reset() { time_point_ = 0; }
    bool empty() const { return time_point_ == 0; }
    std::int64_t get() const { return time_point_; }

    // Nanoseconds since start; 0 when not started. The unit forms truncate toward zero.
    std::int64_t elapsed() const;
    std::int64_t hours() const { return elapsed() / 3'600'000'000'000; }
    std::int64_t minutes() const { return elapsed() / 60'000'000'000; }
    std::int64_t seconds() const { return elapsed() / 1'000'000'000; }
    std::int64_t milliseconds() const { return elapsed() / 1'000'000; }
    std::int64_t microseconds() const { return elapsed() / 1'000; }

    // "mm:ss" of the current hour.
    std::string to_string() const;

private:
    std::int64_t time_point_ = 0;
};

} // namespace tav
