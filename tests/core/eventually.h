// Bounded polling for what other threads bring about: true as soon as the condition holds,
// false once the patience is spent. The patience is generous (a loaded, sanitized machine may
// be slow); only a failing test ever waits it out.
#pragma once

#include <chrono>
#include <thread>

namespace tav::test {

template <typename Condition>
bool eventually(Condition condition, std::chrono::milliseconds patience = std::chrono::seconds(20))
{
    const auto deadline = std::chrono::steady_clock::now() + patience;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

} // namespace tav::test
