// The pool hands out its newest object first and never an object twice.
#include "core/mutex_pool.h"

#include <gtest/gtest.h>

namespace tav {
namespace {

TEST(mutex_pool, newest_first)
{
    mutex_pool<int> pool;
    EXPECT_TRUE(pool.empty());
    EXPECT_EQ(pool.pop(), nullptr);
    EXPECT_EQ(pool.back(), nullptr);

    const auto first = std::make_shared<int>(1);
    pool.push(first);
    pool.push(std::make_shared<int>(2));
    EXPECT_EQ(pool.size(), 2u);
    EXPECT_EQ(*pool.back(), 2);
    EXPECT_EQ(pool.size(), 2u) << "back leaves the object in the pool";
    EXPECT_EQ(*pool.pop(), 2);
    EXPECT_EQ(pool.pop(), first);
    EXPECT_EQ(pool.pop(), nullptr);

    pool.push(std::make_shared<int>(3));
    pool.clear();
    EXPECT_TRUE(pool.empty());
    EXPECT_TRUE(pool.valid());
}

} // namespace
} // namespace tav
