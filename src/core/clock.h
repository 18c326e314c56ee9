// Wall-clock readings shared by the time component and the timer.
#pragma once

#include <cstdint>
#include <string>

namespace tav {

// Nanoseconds since the Unix epoch on the system clock.
std::int64_t system_nanoseconds();
// Milliseconds since the Unix epoch: every timestamp stored or sent.
std::int64_t system_milliseconds();
// "mm:ss" of an elapsed millisecond count: minutes of the current hour, seconds of the
// current minute (whole hours are not shown).
std::string format_minutes_seconds(std::int64_t milliseconds);

} // namespace tav
