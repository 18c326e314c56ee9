#include "crypto/pqc/pqc_random.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace tav {
namespace {

TEST(pqc_random, fills_buffers_beyond_one_kernel_call)
{
    // The kernel returns at most 32 MiB - 1 bytes per call; the rest must come from further
    // calls, or the tail of the buffer would stay zero.
    std::vector<std::uint8_t> buffer(40u << 20, 0);
    pqc_random_bytes(buffer.data(), buffer.size());
    auto zero = [](std::uint8_t b) { return b == 0; };
    EXPECT_FALSE(std::all_of(buffer.begin(), buffer.begin() + 64, zero));
    EXPECT_FALSE(std::all_of(buffer.end() - 64, buffer.end(), zero));

    std::vector<std::uint8_t> other(64);
    pqc_random_bytes(other.data(), other.size());
    EXPECT_FALSE(std::equal(other.begin(), other.end(), buffer.begin()));

    pqc_random_bytes(nullptr, 0);
}

} // namespace
} // namespace tav
