// Bounds the lines that one kind of event writes, for events anyone can cause (datagrams
// from strangers): the first `burst` events of each period are logged one by one, the rest
// of the period only counted. The count held back is handed out once: when the period is
// over (take_ended, which a timer asks), with the first event of a later period, or by take;
// the caller writes every line, never under the limiter's lock. Any thread.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>

namespace tav {

class log_rate_limit
{
public:
    using clock = std::chrono::steady_clock;

    struct verdict
    {
        // The event gets its own line.
        bool log = false;
        // Events held back before this one, in periods now over: one summary line for them
        // (0: none).
        std::uint64_t held_back = 0;
        // This event is the first its period holds back: a count is due when the period
        // ends, at `ends`.
        bool first_held = false;
        // This event begins its period.
        bool opens = false;
        clock::time_point ends;
    };

    log_rate_limit(std::size_t burst, clock::duration period) : burst_(burst), period_(period) {}

    // One event at `now`, standing for `count` events when it is held back (a summary of
    // other lines folded into this bound); periods start at the first event after the last
    // one ended.
    verdict admit(clock::time_point now = clock::now(), std::uint64_t count = 1);
    // The events held back in a period that is over by `now`, handed out once; 0 while the
    // period runs on.
    std::uint64_t take_ended(clock::time_point now);
    // The end of the current period while it holds events back.
    std::optional<clock::time_point> due() const;
    // The events held back and not yet handed out, which the caller now reports (at a stop).
    std::uint64_t take();
    // Every event admitted so far, logged or not.
    std::uint64_t total() const;

private:
    const std::size_t burst_;
    const clock::duration period_;
    mutable std::mutex lock_;
    bool started_ = false;
    clock::time_point start_;
    std::size_t logged_ = 0;
    std::uint64_t held_ = 0;
    std::uint64_t total_ = 0;
};

} // namespace tav
