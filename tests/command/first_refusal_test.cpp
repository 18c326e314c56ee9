// The guard sequence is lazy: a guard after a refusal never runs, so a text refused for its
// size or its access is not also put through a signature check.
#include "command/command_frame.h"
#include "command/first_refusal.h"

#include <gtest/gtest.h>

#include <string>

namespace tav {
namespace {

// Each guard appends its letter before it returns, so the string shows which guards ran and in
// what order. The status alone could not tell a lazy sequence from one that runs every guard and
// then picks the first refusal.
TEST(first_refusal, stops_at_the_first_refusal)
{
    const struct
    {
        const char* name;
        // Later guards may hold a refusal too: in "first refuses" the second would give
        // invalid_signature, yet invalid_limit and "a" are expected.
        data_status first, second, third;
        data_status expected;
        std::string ran;
    } rows[] = {
        {"all pass", data_status::none, data_status::none, data_status::none, data_status::none, "abc"},
        {"first refuses", data_status::invalid_limit, data_status::invalid_signature, data_status::none,
         data_status::invalid_limit, "a"},
        {"second refuses", data_status::none, data_status::invalid_signature, data_status::invalid_request,
         data_status::invalid_signature, "ab"},
        {"last refuses", data_status::none, data_status::none, data_status::invalid_request,
         data_status::invalid_request, "abc"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Fresh for each row, as the guards only append.
        std::string ran;
        const data_status outcome = first_refusal([&] { ran += 'a'; return row.first; },
                                                  [&] { ran += 'b'; return row.second; },
                                                  [&] { ran += 'c'; return row.third; });
        EXPECT_EQ(outcome, row.expected);
        EXPECT_EQ(ran, row.ran);
    }
}

TEST(first_refusal, verdicts_stop_at_a_refusal_and_pass_an_early_answer_on)
{
    std::string ran;
    // The second guard would proceed, so only the missing "b" shows that it was not called.
    const verdict refused = first_refusal([&] { ran += 'a'; return verdict::require(false); },
                                          [&] { ran += 'b'; return verdict::proceed(); });
    EXPECT_EQ(refused.status(), data_status::invalid_access);
    EXPECT_EQ(ran, "a");

    // Without this the second sequence would leave "aab".
    ran.clear();
    // The early answer comes from the last guard: the result must keep it, neither refused nor
    // reduced to a plain proceed.
    const verdict passed = first_refusal([&] { ran += 'a'; return verdict::proceed(); },
                                         [&] { ran += 'b'; return verdict::answer(); });
    EXPECT_FALSE(passed.refused());
    EXPECT_TRUE(passed.answers_now());
    EXPECT_EQ(ran, "ab");
}

} // namespace
} // namespace tav
