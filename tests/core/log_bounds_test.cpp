// Kinds of lines held to a bound each: one kind's flood costs no other kind its lines, and
// every count held back is told once, at the kind's level.
#include "core/log_bounds.h"

#include <gtest/gtest.h>

#include <chrono>

namespace tav {
namespace {

using namespace std::chrono_literals;

TEST(log_bounds, each_kind_has_its_own_bound_and_its_own_summary)
{
    log_bounds bounds;
    const auto origin = log_rate_limit::clock::time_point() + 1h;
    const std::size_t burst = log_bounds::lines_per_period;
    log_bounds::summary due;

    // A flood of one kind: a burst of lines, then only counting.
    for (std::size_t i = 0; i < burst + 3; ++i) {
        EXPECT_EQ(bounds.admit(log_level::error, "flood", due, origin + 1s), i < burst) << i;
        EXPECT_TRUE(due.text.empty());
    }
    // Another kind in the same period still gets its lines.
    EXPECT_TRUE(bounds.admit(log_level::audit, "other", due, origin + 2s));
    EXPECT_TRUE(due.text.empty());
    EXPECT_EQ(bounds.total("flood"), burst + 3);
    EXPECT_EQ(bounds.total("other"), 1u);
    EXPECT_EQ(bounds.total("never seen"), 0u);

    // The flood's next period: its first event gets its line, after the summary of the three.
    EXPECT_TRUE(bounds.admit(log_level::error, "flood", due, origin + 1s + log_bounds::period));
    EXPECT_EQ(due.level, log_level::error);
    EXPECT_EQ(due.text, "flood: 3 more lines held back");

    // At a stop: what is still held back, each kind at its own level, once.
    for (std::size_t i = 0; i < burst + 2; ++i)
        bounds.admit(log_level::audit, "other", due, origin + 3s);
    const auto told = bounds.take();
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].level, log_level::audit);
    EXPECT_EQ(told[0].text, "other: 3 more lines held back");
    EXPECT_TRUE(bounds.take().empty());
}

} // namespace
} // namespace tav
