// A log that keeps its lines, for tests that check what background work reported.
#pragma once

#include "core/log_component.h"

#include <algorithm>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace tav::test {

// Keeps each line passed to the overridden log as a level and its own copy of the text, and
// answers counts and a printable dump from that store. One mutex covers the writer and the
// readers, so a test may poll a count while other threads still log.
class recording_log : public log_component
{
public:
    using log_component::log_component;
    using log_component::log;

    void log(log_level level, std::string_view text) override
    {
        std::lock_guard hold(lock_);
        lines_.emplace_back(level, std::string(text));
    }

    // Matches the level and the whole text; a line that merely contains the text is not counted.
    std::size_t count(log_level level, std::string_view text) const
    {
        std::lock_guard hold(lock_);
        return static_cast<std::size_t>(std::count_if(lines_.begin(), lines_.end(), [&](const auto& line) {
            return line.first == level && line.second == text;
        }));
    }
    std::size_t count(log_level level) const
    {
        std::lock_guard hold(lock_);
        return static_cast<std::size_t>(
            std::count_if(lines_.begin(), lines_.end(), [&](const auto& line) { return line.first == level; }));
    }
    // Every line, one a line, for a failure's message.
    std::string text() const
    {
        std::lock_guard hold(lock_);
        std::string out;
        for (const auto& [level, line] : lines_)
            out += std::string(log_level_text(level)) + ": " + line + "\n";
        return out;
    }
    std::size_t size() const
    {
        std::lock_guard hold(lock_);
        return lines_.size();
    }

private:
    // Mutable so that the const readers can lock it. It is not recursive, so no method may call
    // another of these while holding it.
    mutable std::mutex lock_;
    std::vector<std::pair<log_level, std::string>> lines_;
};

} // namespace tav::test
