// The bounds on the kinds of lines anyone can cause at will (a stranger's datagram, a
// handshake that fails, a request refused): each kind gets a log_rate_limit of its own, made
// at its first event, with the burst and period below. A kind is a fixed text of the code,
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
#include <string>
#include <string_view>
#include <vector>

namespace tav {

class log_bounds
{
public:
    // Lines of one kind per period; the rest of the period is only counted.
    static constexpr std::size_t lines_per_period = 10;
    static constexpr std::chrono::seconds period{60};

    // A summary due: the kind's lines held back, to be written at the kind's level.
    struct summary
    {
        log_level level = log_level::none;
        std::string text;
    };

    // One event of the kind at `now`: true when it gets its own line. A summary of the
    // kind's lines held back in periods now over is put in `due` (its text stays empty when
    // none is due); the caller writes it before the line.
    bool admit(log_level level, std::string_view kind, summary& due,
               log_rate_limit::clock::time_point now = log_rate_limit::clock::now());
    // The summaries of every kind's lines held back and not yet told (at a stop).
    std::vector<summary> take();
    // Events of the kind so far, with a line or without.
    std::uint64_t total(std::string_view kind) const;

    // "<kind>: <count> more lines held back".
    static std::string summary_text(std::string_view kind, std::uint64_t count);

private:
    struct bound
    {
        explicit bound(log_level level) : level(level) {}
        const log_level level;
        log_rate_limit limit{lines_per_period, period};
    };

    bound& find(log_level level, std::string_view kind);

    mutable std::mutex lock_;
    // Never erased, so a reference found under the lock stays valid after it.
    std::map<std::string, std::unique_ptr<bound>, std::less<>> bounds_;
};

} // namespace tav
