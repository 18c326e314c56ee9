#include "crypto/random.h"

#include <gtest/gtest.h>

#include <cryptopp/integer.h>
#include <cryptopp/secblock.h>

#include <array>
#include <set>
#include <string>
#include <thread>
#include <vector>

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

// Small draws come from each thread's stock, large ones straight from the stream, and
// every refill re-keys: no stretch of output may ever come out twice, within a thread or
// across threads (a stream reused under the same key and nonce would repeat whole blocks).
TEST(random, no_output_repeats_across_draw_sizes_and_threads)
{
    std::set<std::string> blocks;
    std::size_t drawn = 0;
    std::array<std::size_t, 256> counts{};
    const auto take = [&](const std::string& bytes) {
        for (std::size_t at = 0; at + 16 <= bytes.size(); at += 16) {
            EXPECT_TRUE(blocks.insert(bytes.substr(at, 16)).second) << "a 16-byte block came out twice";
            ++drawn;
        }
        for (const char c : bytes)
            ++counts[static_cast<unsigned char>(c)];
    };
    for (const std::size_t size : {1u, 16u, 200u, 240u, 241u, 479u, 480u, 1000u, 4096u, 100000u})
        for (int i = 0; i < 3; ++i)
            take(random_bytes(size));

    std::vector<std::string> from_threads(4);
    std::vector<std::thread> threads;
    for (auto& out : from_threads)
        threads.emplace_back([&out] { out = random_bytes(4096); });
    for (auto& thread : threads)
        thread.join();
    for (const auto& out : from_threads)
        take(out);

    EXPECT_EQ(blocks.size(), drawn);
    // About 1,300 of each byte value are expected.
    for (std::size_t value = 0; value < counts.size(); ++value)
        EXPECT_GT(counts[value], 900u) << "byte " << value;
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
