// Formatted log lines: the format text takes its arguments in order, each directive ("%s",
// "%llu", ...) printing the next argument as text, the way Boost.Format does. Heavy (it pulls
// in Boost.Format): include it from .cpp files only.
#pragma once

#include "core/bounded_lines.h"
#include "core/log.h"

#include <boost/format.hpp>

#include <exception>
#include <string>
#include <string_view>

namespace tav {

// The formatted text; throws boost::io::format_error for a format that does not fit the
// arguments.
template <typename... Args>
std::string format_text(const char* format, const Args&... args)
{
    boost::format formatter(format);
    (formatter % ... % args);
    return formatter.str();
}

// Writes the formatted line at the level; when formatting throws, the exception's text is
// written at error level instead. Never throws.
template <typename... Args>
void log_format(log_level level, const char* format, const Args&... args) noexcept
{
    std::string text;
    try {
        text = format_text(format, args...);
    } catch (const std::exception& e) {
        log_exception(log_level::error, e);
        return;
    }
    log_message(level, text);
}

// log_format for a line of a kind that anyone can cause at will: written only when log_admit
// lets the kind through, and only then formatted.
template <typename... Args>
void log_bounded(log_level level, std::string_view kind, const char* format, const Args&... args) noexcept
{
    if (!log_admit(level, kind))
        return;
    // Admitted: a bounded stretch around it does not count it again.
    const bounded_lines admitted({});
    log_format(level, format, args...);
}

} // namespace tav
