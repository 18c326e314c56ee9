// The hook runs with the run's arguments while set, not at all once cleared, and is called
// outside its lock, so a hook may clear itself.
#include "core/test_hook.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tav {
namespace {

TEST(test_hook, runs_while_set)
{
    test_hook<const std::string&, int> hook;
    std::vector<std::string> seen;
    hook.run("unset", 0);

    hook.set([&seen](const std::string& text, int number) { seen.push_back(text + std::to_string(number)); });
    hook.run("set", 1);
    hook.set({});
    hook.run("cleared", 2);

    EXPECT_EQ(seen, std::vector<std::string>{"set1"});
}

TEST(test_hook, hook_may_clear_itself)
{
    test_hook<> hook;
    int runs = 0;
    hook.set([&hook, &runs] {
        ++runs;
        hook.set({});
    });
    hook.run();
    hook.run();
    EXPECT_EQ(runs, 1);
}

} // namespace
} // namespace tav
