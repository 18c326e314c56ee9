/*
 * Pins down what the set component answers to callers: whether a single add or remove changed
 * anything, what the range forms count, and how filters and callbacks are applied. Each test fills
 * a set of its own, so none depends on another.
 */
#include "core/set_component.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <unordered_set>

namespace tav {
namespace {

using string_set = set_component<std::string>;

TEST(set_component, add_remove_and_range_counts)
{
    string_set set;
    EXPECT_TRUE(set.add("a"));
    EXPECT_FALSE(set.add("a"));
    EXPECT_EQ(set.size(), 1u);
    EXPECT_FALSE(set.remove("b"));
    EXPECT_TRUE(set.remove("a"));
    EXPECT_TRUE(set.empty());

    // The range forms answer the length of the range, also when nothing was new.
    const std::unordered_set<std::string> values{"x", "y"};
    EXPECT_EQ(set.add(values.begin(), values.end()), 2u);
    EXPECT_EQ(set.insert(values.begin(), values.end()), 2u);
    EXPECT_EQ(set.size(), 2u);

    // The predicate picks the members to copy out; the set itself is left as it is.
    const auto with_x = set.to_vector([](const std::string& value) { return value == "x"; });
    ASSERT_EQ(with_x.size(), 1u);
    EXPECT_EQ(with_x[0], "x");
    EXPECT_EQ(set.get([](const std::string&) { return false; }).size(), 0u);
}

TEST(set_component, empty_string_is_a_member_only_once_added)
{
    string_set set;
    set.add("a");
    EXPECT_FALSE(set.contains(""));
    set.add("");
    EXPECT_TRUE(set.contains(""));
    EXPECT_EQ(set.size(), 2u);
}

TEST(set_component, empty_callbacks_fail_only_with_members)
{
    string_set set;
    EXPECT_TRUE(set.to_vector().empty());
    EXPECT_TRUE(set.get().empty());
    // An empty std::function throws only when it is called, and without members there is nothing
    // to call it on.
    EXPECT_NO_THROW(set.for_each({}));
    EXPECT_NO_THROW(set.to_vector(string_set::predicate{}));

    set.add("a");
    EXPECT_THROW(set.for_each({}), std::bad_function_call);
    EXPECT_THROW(set.get(string_set::predicate{}), std::bad_function_call);
    // The lock was released on the way out.
    EXPECT_TRUE(set.add("b"));
}

TEST(set_component, swap_drains_and_clear_empties)
{
    set_component<std::uint32_t> set;
    set.add(1);
    set.add(2);
    std::unordered_set<std::uint32_t> drained;
    // Exchanges contents with an empty set, so all members move out in one step and the component
    // is left empty.
    set.swap(drained);
    EXPECT_TRUE(set.empty());
    EXPECT_EQ(drained, (std::unordered_set<std::uint32_t>{1, 2}));

    // The set still takes members after the swap, and this one gives clear something to remove.
    set.add(3);
    set.clear();
    EXPECT_EQ(set.size(), 0u);
}

} // namespace
} // namespace tav
