/*
 * Keeps a per-thread chain of nested scopes: construction links to the current innermost one,
 * destruction restores it, so scopes must end in reverse order.
 */
#include "core/bounded_lines.h"

namespace tav {

namespace {

thread_local const bounded_lines* innermost = nullptr;

} // namespace

bounded_lines::bounded_lines(std::string_view kind) noexcept : kind_(kind), outer_(innermost)
{
    innermost = this;
}

bounded_lines::~bounded_lines()
{
    innermost = outer_;
}

std::string_view bounded_lines::current() noexcept
{
    return innermost ? innermost->kind_ : std::string_view();
}

} // namespace tav
