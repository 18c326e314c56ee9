// The bound on one kind of line: a burst per period, the rest counted and handed out once.
#include "core/log_rate_limit.h"

#include <gtest/gtest.h>

#include <chrono>

namespace tav {
namespace {

using namespace std::chrono_literals;

TEST(log_rate_limit, lets_a_burst_through_each_period_and_sums_up_the_rest_once)
{
    log_rate_limit limit(2, 10s);
    const auto origin = log_rate_limit::clock::time_point() + 1h;
    const struct
    {
        std::chrono::seconds at;
        bool log;
        std::uint64_t held_back;
    } rows[] = {
        {0s, true, 0},   {1s, true, 0},   {2s, false, 0}, {9s, false, 0},
        // A new period: the two held back are handed out with its first event.
        {10s, true, 2},  {11s, true, 0},  {12s, false, 0},
        // After a quiet spell the next period starts at the next event, not on a grid.
        {45s, true, 1},  {54s, true, 0},  {54s, false, 0}, {55s, true, 1},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.at.count());
        const auto verdict = limit.admit(origin + row.at);
        EXPECT_EQ(verdict.log, row.log);
        EXPECT_EQ(verdict.held_back, row.held_back);
    }
    EXPECT_EQ(limit.take(), 0u);
    EXPECT_TRUE(limit.admit(origin + 56s).log);
    EXPECT_FALSE(limit.admit(origin + 57s).log);
    EXPECT_FALSE(limit.admit(origin + 58s).log);
    // Taken at a stop: handed out once.
    EXPECT_EQ(limit.take(), 2u);
    EXPECT_EQ(limit.take(), 0u);
    EXPECT_EQ(limit.admit(origin + 70s).held_back, 0u);
    EXPECT_EQ(limit.total(), 15u);
}

} // namespace
} // namespace tav
