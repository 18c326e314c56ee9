/*
 * Decides which events of a kind get a line of their own and turns the rest into counted
 * summaries. An event passes its kind's limit first and then the one shared by its level; what
 * either has held back comes out in the verdict's `due` list. Limits are created on first use and
 * never erased. One mutex guards both maps: the public methods that touch them lock it, directly
 * or through collect, while the other private helpers expect it to be held and must not lock it
 * again.
 */
#include "core/log_bounds.h"

#include <algorithm>

namespace tav {

namespace {

// An empty `wake` counts as later than any time, so the first candidate always goes in.
void earliest(std::optional<log_bounds::clock::time_point>& wake, log_bounds::clock::time_point at)
{
    if (!wake || at < *wake)
        wake = at;
}

} // namespace

void log_bounds::configure(std::size_t level_lines, clock::duration length)
{
    std::lock_guard hold(lock_);
    // Used only when find or level_limit creates a limit; one that already exists keeps its old
    // numbers.
    level_lines_ = level_lines;
    period_ = length;
}

log_bounds::verdict log_bounds::admit(log_level level, std::string_view kind, clock::time_point now, cause by)
{
    std::lock_guard hold(lock_);
    verdict out;
    bound& found = find(level, kind);
    const auto seen = found.limit.admit(now);
    // The old period's count is folded in before the new event reaches the level's limit, so the
    // summary claims its place there ahead of the line. The level is the one the kind was first
    // seen with, whatever this call passed.
    if (seen.held_back != 0)
        fold(found.level, kind, seen.held_back, now, out);
    if (seen.first_held)
        earliest(out.wake, seen.ends);
    if (!seen.log)
        return out;
    // Not counted at the level either: however many kinds an outage has, each writes one
    // line a period this way at most.
    if (by == cause::outage && seen.opens) {
        out.write = true;
        return out;
    }
    const auto at_level = level_limit(found.level).admit(now);
    tell(found.level, at_level, out);
    out.write = at_level.log;
    return out;
}

std::vector<log_bounds::summary> log_bounds::take_ended(clock::time_point now)
{
    return collect(now, [now](log_rate_limit& limit) { return limit.take_ended(now); });
}

std::optional<log_bounds::clock::time_point> log_bounds::next_end() const
{
    std::lock_guard hold(lock_);
    std::optional<clock::time_point> first;
    for (const auto& [kind, found] : kinds_)
        if (const auto end = found->limit.due())
            earliest(first, *end);
    for (const auto& [level, limit] : levels_)
        if (const auto end = limit->due())
            earliest(first, *end);
    return first;
}

std::vector<log_bounds::summary> log_bounds::take(clock::time_point now)
{
    // Unlike take_ended, this also empties periods still running, so nothing stays untold at a
    // stop.
    return collect(now, [](log_rate_limit& limit) { return limit.take(); });
}

std::vector<log_bounds::summary> log_bounds::collect(clock::time_point now,
                                                     const std::function<std::uint64_t(log_rate_limit&)>& taken)
{
    std::lock_guard hold(lock_);
    verdict out;
    // Kinds go before levels: a kind's summary that the level holds back adds to the level's
    // count, which the second loop then collects.
    for (const auto& [kind, found] : kinds_)
        if (const auto count = taken(found->limit); count != 0)
            fold(found->level, kind, count, now, out);
    for (const auto& [level, limit] : levels_)
        if (const auto count = taken(*limit); count != 0)
            out.due.push_back({level, summary_text(level_kind(level), count)});
    return std::move(out.due);
}

std::uint64_t log_bounds::total(std::string_view kind) const
{
    std::lock_guard hold(lock_);
    const auto found = kinds_.find(kind);
    return found == kinds_.end() ? 0 : found->second->limit.total();
}

std::string log_bounds::summary_text(std::string_view kind, std::uint64_t count)
{
    // The kind "Refused" with a count of 7 gives "Refused: 7 more lines held back".
    std::string text(kind);
    text += ": ";
    text += std::to_string(count);
    text += " more lines held back";
    return text;
}

std::string log_bounds::level_kind(log_level level)
{
    return "Bounded " + std::string(log_level_text(level)) + " lines";
}

log_bounds::bound& log_bounds::find(log_level level, std::string_view kind)
{
    auto found = kinds_.find(kind);
    if (found == kinds_.end())
        found = kinds_.emplace(std::string(kind), std::make_unique<bound>(level, lines_per_period, period_)).first;
    return *found->second;
}

log_rate_limit& log_bounds::level_limit(log_level level)
{
    auto found = levels_.find(level);
    if (found == levels_.end())
        found = levels_.emplace(level, std::make_unique<log_rate_limit>(level_lines_, period_)).first;
    return *found->second;
}

void log_bounds::fold(log_level level, std::string_view kind, std::uint64_t count, clock::time_point now,
                      verdict& out)
{
    // The count goes along so that a summary held back here still has its lines counted at the
    // level.
    const auto at_level = level_limit(level).admit(now, count);
    tell(level, at_level, out);
    if (at_level.log)
        out.due.push_back({level, summary_text(kind, count)});
}

void log_bounds::tell(log_level level, const log_rate_limit::verdict& seen, verdict& out)
{
    if (seen.held_back != 0)
        out.due.push_back({level, summary_text(level_kind(level), seen.held_back)});
    if (seen.first_held)
        earliest(out.wake, seen.ends);
}

} // namespace tav
