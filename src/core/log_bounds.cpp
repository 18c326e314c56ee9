#include "core/log_bounds.h"

namespace tav {

bool log_bounds::admit(log_level level, std::string_view kind, summary& due, log_rate_limit::clock::time_point now)
{
    bound& found = find(level, kind);
    const auto verdict = found.limit.admit(now);
    due = {};
    if (verdict.held_back != 0)
        due = {found.level, summary_text(kind, verdict.held_back)};
    return verdict.log;
}

std::vector<log_bounds::summary> log_bounds::take()
{
    std::vector<summary> due;
    std::lock_guard hold(lock_);
    for (const auto& [kind, found] : bounds_)
        if (const auto count = found->limit.take(); count != 0)
            due.push_back({found->level, summary_text(kind, count)});
    return due;
}

std::uint64_t log_bounds::total(std::string_view kind) const
{
    std::lock_guard hold(lock_);
    const auto found = bounds_.find(kind);
    return found == bounds_.end() ? 0 : found->second->limit.total();
}

std::string log_bounds::summary_text(std::string_view kind, std::uint64_t count)
{
    std::string text(kind);
    text += ": ";
    text += std::to_string(count);
    text += " more lines held back";
    return text;
}

log_bounds::bound& log_bounds::find(log_level level, std::string_view kind)
{
    std::lock_guard hold(lock_);
    auto found = bounds_.find(kind);
    if (found == bounds_.end())
        found = bounds_.emplace(std::string(kind), std::make_unique<bound>(level)).first;
    return *found->second;
}

} // namespace tav
