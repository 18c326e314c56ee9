// Sets (on) or clears (off) the bits of mask in an atomic flag word, in one atomic step, so
// that threads changing different bits of one word never lose each other's changes. Returns
// the word as it was before.
#pragma once

#include <atomic>
#include <cstdint>

namespace tav {

inline std::uint32_t set_bits(std::atomic<std::uint32_t>& word, std::uint32_t mask, bool on) noexcept
{
    return on ? word.fetch_or(mask) : word.fetch_and(~mask);
}

} // namespace tav
