#include "crypto/random.h"

#include <gtest/gtest.h>

#include <cryptopp/integer.h>
#include <cryptopp/secblock.h>

#include <set>

namespace tav {
namespace {

TEST(random, bytes_and_lengths)
{
    EXPECT_TRUE(random_bytes(0).empty());
    EXPECT_EQ(random_bytes(4).size(), 4u);
    EXPECT_NE(random_bytes(32), random_bytes(32));
    EXPECT_EQ(random_string(5, 5).size(), 5u);

    std::set<std::size_t> lengths;
    for (int i = 0; i < 300; ++i)
        lengths.insert(random_string(1, 3).size());
    EXPECT_EQ(lengths, (std::set<std::size_t>{1, 2, 3}));

    std::set<std::size_t> stepped;
    for (int i = 0; i < 500; ++i)
        stepped.insert(random_string(0, 100, 10).size());
    EXPECT_EQ(stepped, (std::set<std::size_t>{0, 10, 20, 30, 40, 50, 60, 70, 80, 90}));
}

TEST(random, blocks_and_views)
{
    EXPECT_EQ(integer_to_block(CryptoPP::Integer::Zero()), make_block("\0", 1));
    EXPECT_EQ(integer_to_block(CryptoPP::Integer(256L)), make_block("\x01\x00", 2));
    EXPECT_EQ(random_block(16).size(), 16u);

    EXPECT_TRUE(view_head(3, "ab").empty());
    EXPECT_TRUE(view_tail(3, "ab").empty());
    EXPECT_EQ(view_tail(2, "abc"), "bc");
    EXPECT_EQ(view_head(2, "abc"), "ab");
}

} // namespace
} // namespace tav
