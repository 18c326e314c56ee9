// The one idiom for a sequence of guards. Header-only; any thread.
#pragma once

#include "message/data_status.h"

#include <type_traits>
#include <utility>

namespace tav {

// Runs guards lazily: each guard (a callable answering a `data_status`, or a command frame's
// `verdict`) runs only when every one before it passed, so a request refused early costs
// nothing of the later checks (a signature is not verified for a text refused for its size).
// Answers the first refusal, else the last guard's outcome. What a guard throws goes to the
// caller.
template <class Guard, class... Rest>
auto first_refusal(Guard&& guard, Rest&&... rest) -> decltype(guard())
{
    auto outcome = guard();
    bool passed = false;
    if constexpr (std::is_same_v<decltype(outcome), data_status>)
        passed = outcome == data_status::none;
    else
        passed = !outcome.refused();
    if constexpr (sizeof...(rest) > 0) {
        static_assert((std::is_same_v<decltype(rest()), decltype(outcome)> && ...), "guards of one kind");
        if (passed)
            return first_refusal(std::forward<Rest>(rest)...);
    }
    return outcome;
}

} // namespace tav
