// Named bits of the atomic flag words of messages and records. Each change is one atomic
// read-modify-write, so threads that set different bits of one word never lose each other's.
#pragma once

#include <atomic>

namespace tav {

template <class T>
void set_bits(std::atomic<T>& word, T mask, bool value)
{
    if (value)
        word.fetch_or(mask);
    else
        word.fetch_and(static_cast<T>(~mask));
}

template <class T>
bool has_bits(const std::atomic<T>& word, T mask)
{
    return (word.load() & mask) == mask;
}

} // namespace tav
