// What a room's presence queue may read while every read fails, for the tests that tell it
// news: bounded by how long the reads have failed, whatever the news told.
#pragma once

#include "server/presence_queue.h"

#include <algorithm>
#include <chrono>
#include <cstddef>

namespace tav::test {

// The most reads a room's queue may have tried `elapsed` after its first: the first, then one
// for each wait of its retry that has passed, each wait twice the last up to the longest.
inline std::size_t presence_reads_within(std::chrono::steady_clock::duration elapsed)
{
    std::size_t reads = 1;
    std::chrono::steady_clock::duration waited{};
    for (auto wait = presence_queue::first_retry; (waited += wait) <= elapsed;
         wait = std::min(2 * wait, presence_queue::last_retry))
        ++reads;
    return reads;
}

} // namespace tav::test
