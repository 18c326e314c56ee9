// The bounds on the kinds of lines anyone can cause at will (a stranger's datagram, a
// handshake that fails, a request refused): each kind gets a log_rate_limit of its own, made
// at its first event, and all the kinds of one level share a second bound, so that a client
// cycling through many kinds (a refusal of each command, say) still writes no more than that
// many lines a period at the level. A kind's count held back is one summary line, which
// itself goes through its level's bound; what the level's bound holds back, lines and
// summaries alike, is one summary line of the level. A count is handed out when its period
// ends (take_ended, asked by a timer at next_end), with the next event after that, or at a
// stop (take). The first line of a period of a kind that an outage causes (work tried again
// while the database stays out of reach) is written whatever the level's bound holds: it says
// what broke, and a client cycling through refusals must not crowd it out; the rest of its
// period goes through the level's bound as any other. A kind is a fixed text of the code,
// never a client's, so the set stays as small as the list of such lines. The caller writes
// every line, the summaries included, never under this object's lock. Any thread.
#pragma once

#include "core/log_level.h"
#include "core/log_rate_limit.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tav {

class log_bounds
{
public:
    using clock = log_rate_limit::clock;

    // Lines of one kind per period; the rest of the period is only counted.
    static constexpr std::size_t lines_per_period = 10;
    // Lines of every bounded kind of one level together per period, the kinds' summaries
    // included.
    static constexpr std::size_t level_lines_per_period = 100;
    static constexpr std::chrono::seconds period{60};

    // A line due: a count of lines held back, to be written at its level.
    struct summary
    {
        log_level level = log_level::none;
        std::string text;
    };

    struct verdict
    {
        // The event gets its own line.
        bool write = false;
        // Summaries of periods now over, to be written before the line.
        std::vector<summary> due;
        // A count is now held back that its period's end is to tell: take_ended then.
        std::optional<clock::time_point> wake;
    };

    // The level's bound and the period of every bound; before the first event (the tests
    // shorten them).
    void configure(std::size_t level_lines, clock::duration length);

    // Who causes a kind's lines: anyone, at will; or an outage, which opens each period of its
    // kind with a line.
    enum class cause { client, outage };

    // One event of the kind at `now`.
    verdict admit(log_level level, std::string_view kind, clock::time_point now = clock::now(),
                  cause by = cause::client);
    // The summaries of the counts held back in periods over by `now`.
    std::vector<summary> take_ended(clock::time_point now = clock::now());
    // When the first period that holds a count back ends.
    std::optional<clock::time_point> next_end() const;
    // The summaries of every count held back and not yet told (at a stop).
    std::vector<summary> take(clock::time_point now = clock::now());
    // Events of the kind so far, with a line or without.
    std::uint64_t total(std::string_view kind) const;

    // "<kind>: <count> more lines held back".
    static std::string summary_text(std::string_view kind, std::uint64_t count);
    // The kind a level's own summary names: "Bounded <level> lines".
    static std::string level_kind(log_level level);

private:
    struct bound
    {
        bound(log_level level, std::size_t lines, clock::duration length) : level(level), limit(lines, length) {}
        const log_level level;
        log_rate_limit limit;
    };

    // Under the lock.
    bound& find(log_level level, std::string_view kind);
    log_rate_limit& level_limit(log_level level);
    // A kind's summary of `count` lines through the level's bound: due, or counted there.
    void fold(log_level level, std::string_view kind, std::uint64_t count, clock::time_point now, verdict& out);
    // The summaries of what `taken` takes from each kind's bound, then from each level's.
    std::vector<summary> collect(clock::time_point now, const std::function<std::uint64_t(log_rate_limit&)>& taken);
    // What the level's verdict tells beside the line itself.
    static void tell(log_level level, const log_rate_limit::verdict& seen, verdict& out);

    mutable std::mutex lock_;
    std::size_t level_lines_ = level_lines_per_period;
    clock::duration period_ = period;
    std::map<std::string, std::unique_ptr<bound>, std::less<>> kinds_;
    std::map<log_level, std::unique_ptr<log_rate_limit>> levels_;
};

} // namespace tav
