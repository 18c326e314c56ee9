// Kinds of lines held to a bound each, and the kinds of one level to a bound together: one
// kind's flood costs no other kind its lines, a client cycling through many kinds writes no
// more than the level's bound, and every count held back is told once, at its level, when its
// period ends.
#include "core/log_bounds.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

namespace tav {
namespace {

using namespace std::chrono_literals;

const auto origin = log_bounds::clock::time_point() + 1h;

std::vector<std::string> texts(const std::vector<log_bounds::summary>& due)
{
    std::vector<std::string> out;
    for (const auto& line : due)
        out.push_back(line.text);
    return out;
}

TEST(log_bounds, each_kind_has_its_own_bound_and_its_own_summary)
{
    log_bounds bounds;
    const std::size_t burst = log_bounds::lines_per_period;

    // A flood of one kind: a burst of lines, then only counting.
    for (std::size_t i = 0; i < burst + 3; ++i) {
        const auto seen = bounds.admit(log_level::error, "flood", origin + 1s);
        EXPECT_EQ(seen.write, i < burst) << i;
        EXPECT_TRUE(seen.due.empty());
    }
    // Another kind in the same period still gets its lines.
    EXPECT_TRUE(bounds.admit(log_level::audit, "other", origin + 2s).write);
    EXPECT_EQ(bounds.total("flood"), burst + 3);
    EXPECT_EQ(bounds.total("other"), 1u);
    EXPECT_EQ(bounds.total("never seen"), 0u);

    // The flood's next period: its first event gets its line, after the summary of the three.
    const auto next = bounds.admit(log_level::error, "flood", origin + 1s + log_bounds::period);
    EXPECT_TRUE(next.write);
    ASSERT_EQ(next.due.size(), 1u);
    EXPECT_EQ(next.due[0].level, log_level::error);
    EXPECT_EQ(next.due[0].text, "flood: 3 more lines held back");

    // At a stop: what is still held back, each kind at its own level, once.
    for (std::size_t i = 0; i < burst + 2; ++i)
        bounds.admit(log_level::audit, "other", origin + 3s);
    const auto told = bounds.take(origin + 3s);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].level, log_level::audit);
    EXPECT_EQ(told[0].text, "other: 3 more lines held back");
    EXPECT_TRUE(bounds.take(origin + 3s).empty());
}

// A count is due when its period ends, whether or not its kind comes again: the first count
// held back asks for a wake-up at that end, and take_ended hands it out then and only once.
TEST(log_bounds, a_count_is_told_when_its_period_ends)
{
    log_bounds bounds;
    const std::size_t burst = log_bounds::lines_per_period;
    const auto start = origin + 5s;
    const auto end = start + log_bounds::period;
    for (std::size_t i = 0; i < burst; ++i)
        EXPECT_FALSE(bounds.admit(log_level::error, "flood", start).wake) << "nothing held back yet";
    EXPECT_FALSE(bounds.next_end());
    const auto first_held = bounds.admit(log_level::error, "flood", start + 2s);
    EXPECT_FALSE(first_held.write);
    ASSERT_TRUE(first_held.wake);
    EXPECT_EQ(*first_held.wake, end);
    EXPECT_FALSE(bounds.admit(log_level::error, "flood", start + 3s).wake) << "asked once a period";
    EXPECT_EQ(bounds.next_end(), end);

    const struct
    {
        const char* name;
        log_bounds::clock::time_point at;
        std::vector<std::string> due;
    } rows[] = {
        {"before the end", end - 1ms, {}},
        {"at the end", end, {"flood: 2 more lines held back"}},
        {"told once", end + 1s, {}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(texts(bounds.take_ended(row.at)), row.due);
    }
    EXPECT_FALSE(bounds.next_end());
    // The kind's next event begins a new period and carries no summary of the last.
    const auto later = bounds.admit(log_level::error, "flood", end + 2s);
    EXPECT_TRUE(later.write);
    EXPECT_TRUE(later.due.empty());
}

// Kinds of one level cycled through in one period, each event once per round: every kind is
// held to its own bound and all of them together to the level's, the kinds' summaries
// included; what the level holds back is one summary of the level. Nothing is lost: the lines
// and the counts told add up to the events.
TEST(log_bounds, a_cycle_through_many_kinds_is_held_to_the_level_bound)
{
    const std::size_t burst = log_bounds::lines_per_period;
    const std::size_t level = 20;
    const std::string level_kind = log_bounds::level_kind(log_level::audit);
    EXPECT_EQ(level_kind, "Bounded audit lines");
    const struct
    {
        const char* name;
        std::size_t kinds;
        std::size_t rounds;
        // Lines written in the period; then the summaries told at its end, and at the next.
        std::size_t written;
        std::size_t kind_summaries_at_end;
        std::uint64_t level_held_at_end;
        std::uint64_t level_held_at_next_end;
    } rows[] = {
        {"under both bounds", 3, 5, 15, 0, 0, 0},
        {"one kind past its own bound", 1, burst + 5, burst, 1, 0, 0},
        {"two kinds at the level's bound", 2, burst, level, 0, 0, 0},
        {"three kinds past the level's bound", 3, burst, level, 0, 3 * burst - level, 0},
        // 50 kinds of 15: 20 lines, 480 held by the level; at the end 20 of the 50 kind
        // summaries fit the level's next period, the other 30 (150 lines) are told at its end.
        {"a cycle through fifty kinds", 50, burst + 5, level, level, 50 * burst - level, 30 * 5},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        log_bounds bounds;
        bounds.configure(level, log_bounds::period);
        std::size_t written = 0;
        std::uint64_t told = 0;
        for (std::size_t round = 0; round < row.rounds; ++round)
            for (std::size_t kind = 0; kind < row.kinds; ++kind) {
                const auto seen = bounds.admit(log_level::audit, "Invalid Access in command_" + std::to_string(kind),
                                               origin + 1s);
                EXPECT_TRUE(seen.due.empty());
                written += seen.write ? 1 : 0;
            }
        EXPECT_EQ(written, row.written);
        // An error line is not held by the audit bound.
        EXPECT_TRUE(bounds.admit(log_level::error, "another level", origin + 2s).write);

        const auto parse = [&](const std::vector<log_bounds::summary>& due, std::size_t& kinds_told,
                               std::uint64_t& level_held) {
            for (const auto& line : due) {
                EXPECT_EQ(line.level, log_level::audit);
                const auto colon = line.text.find(": ");
                const std::uint64_t count = std::stoull(line.text.substr(colon + 2));
                if (line.text.starts_with(level_kind + ": ")) {
                    level_held += count;
                } else {
                    EXPECT_EQ(count, row.rounds - burst) << line.text;
                    ++kinds_told;
                }
                told += count;
            }
        };
        std::size_t kinds_told = 0;
        std::uint64_t level_held = 0;
        parse(bounds.take_ended(origin + 1s + log_bounds::period), kinds_told, level_held);
        EXPECT_EQ(kinds_told, row.kind_summaries_at_end);
        EXPECT_EQ(level_held, row.level_held_at_end);
        EXPECT_LE(kinds_told, level) << "the summaries count against the level's bound";

        kinds_told = 0;
        level_held = 0;
        parse(bounds.take_ended(origin + 1s + 2 * log_bounds::period), kinds_told, level_held);
        EXPECT_EQ(kinds_told, 0u);
        EXPECT_EQ(level_held, row.level_held_at_next_end);
        EXPECT_EQ(written + told, row.kinds * row.rounds) << "every event a line or counted";
        EXPECT_TRUE(bounds.take(origin + 1h).empty());
    }
}

// At a stop the kinds' summaries go through the level's bound as well.
TEST(log_bounds, the_summaries_at_a_stop_are_held_to_the_level_bound)
{
    log_bounds bounds;
    bounds.configure(3, log_bounds::period);
    for (int kind = 0; kind < 4; ++kind)
        for (std::size_t i = 0; i < log_bounds::lines_per_period + 1; ++i)
            bounds.admit(log_level::warning, "kind " + std::to_string(kind), origin);
    EXPECT_EQ(texts(bounds.take(origin + 1s)),
              (std::vector<std::string>{"Bounded warning lines: 41 more lines held back"}));
}

} // namespace
} // namespace tav
