/*
 * Reads the system clock, which may jump when the machine's time is set, and turns an elapsed
 * count into text.
 */
#include "core/clock.h"

#include <chrono>
#include <cstdio>

namespace tav {

std::int64_t system_nanoseconds()
{
    using namespace std::chrono;
    return duration_cast<nanoseconds>(system_clock::now().time_since_epoch()).count();
}

std::int64_t system_milliseconds()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

std::string format_minutes_seconds(std::int64_t milliseconds)
{
    auto ms = static_cast<std::uint64_t>(milliseconds);
    // For 3725000 ms there are 62 whole minutes, shown as 62 % 60 = 2, and 3725 % 60 = 5 seconds:
    // "02:05".
    auto minutes = static_cast<unsigned>((ms / 60'000) % 60);
    auto seconds = static_cast<unsigned>((ms / 1'000) % 60);
    char text[16];
    std::snprintf(text, sizeof text, "%02u:%02u", minutes, seconds);
    return text;
}

} // namespace tav
