// A stretch of work on one thread whose every line counts as a line of one kind, bounded as
// the lines anyone can cause at will are (see log_bounds): work tried again and again for as
// long as something outside stays broken (a database out of reach), whose failure writes the
// lines of the layers under it too (SQLite's message and the statement). While one lives, the
// log helpers of this thread (log_message, log_exception, log_error_code, log_status) write a
// line only when the kind's bound lets it through, as an outage's (the first of each period
// always); scopes nest, the innermost kind counting,
// and one with an empty kind marks lines admitted already under a kind of their own (a bounded
// refusal inside a command's bounded failures), which no outer scope counts again. The kind is
// a text that outlives the scope. On the stack of one thread.
#pragma once

#include <string_view>

namespace tav {

class bounded_lines
{
public:
    explicit bounded_lines(std::string_view kind) noexcept;
    ~bounded_lines();
    bounded_lines(const bounded_lines&) = delete;
    bounded_lines& operator=(const bounded_lines&) = delete;

    // The kind this thread's lines count as now; empty outside every scope.
    static std::string_view current() noexcept;

private:
    const std::string_view kind_;
    const bounded_lines* const outer_;
};

} // namespace tav
