// Entropy of the post-quantum schemes, straight from the kernel (getrandom). Holds no
// descriptor and no lock, so any thread may call it; a failing kernel source ends the
// process, since key material must never come from anything weaker.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tav {

void pqc_random_bytes(std::uint8_t* buffer, std::size_t length);

#ifdef TAV_TEST_SEAMS
// Test builds only: on the calling thread, draw from hook instead of the kernel, so that
// known-answer checks can feed the schemes a deterministic generator. A null hook restores
// the kernel source.
using pqc_random_hook = void (*)(void* context, std::uint8_t* buffer, std::size_t length);
void set_pqc_random_hook(pqc_random_hook hook, void* context);
#endif

} // namespace tav
