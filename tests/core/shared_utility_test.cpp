/*
 * Checks three shared pieces: set_bits on an atomic word, exact matching and locking in
 * set_component, and the type check shared_entity makes when a component is looked up by type. The
 * set_bits cases run on one thread for exact results, then on two for lost updates. hash_set
 * derives from the set so that a test can call contains with the write lock held.
 */
#include "core/set_bits.h"
#include "core/set_component.h"
#include "core/shared_entity.h"
#include "core/time_component.h"

#include <gtest/gtest.h>

#include <string>
#include <system_error>
#include <thread>

namespace tav {
namespace {

TEST(set_bits, sets_and_clears_only_the_mask)
{
    struct row
    {
        std::uint32_t before;
        std::uint32_t mask;
        bool on;
        std::uint32_t after;
    };
    // The rows cover an empty mask and bits already in the wanted state. Clearing 0x6 in 0x7
    // leaves 0x1, while the call returns 0x7, the word as it was before.
    for (row r : {row{0x5, 0x6, true, 0x7}, row{0x7, 0x6, false, 0x1}, row{0x5, 0x0, true, 0x5},
                  row{0x5, 0x0, false, 0x5}, row{0x5, 0x4, true, 0x5}, row{0x5, 0x2, false, 0x5}}) {
        std::atomic<std::uint32_t> word{r.before};
        EXPECT_EQ(set_bits(word, r.mask, r.on), r.before);
        EXPECT_EQ(word.load(), r.after) << std::hex << r.before << " " << r.mask << " " << r.on;
    }
}

TEST(set_bits, concurrent_changes_of_different_bits_are_all_kept)
{
    std::atomic<std::uint32_t> word{0};
    std::thread one([&] {
        for (int i = 0; i < 10000; ++i) {
            set_bits(word, 0x1, true);
            set_bits(word, 0x1, false);
        }
        set_bits(word, 0x1, true);
    });
    std::thread two([&] {
        for (int i = 0; i < 10000; ++i)
            set_bits(word, 0x2, (i & 1) == 0);
        // The loop ends at i = 9999, which clears the bit, so this call fixes the end state at 0x3
        // however the threads interleave.
        set_bits(word, 0x2, true);
    });
    one.join();
    two.join();
    EXPECT_EQ(word.load(), 0x3u);
}

class hash_set : public set_component<std::string>
{
public:
    using set_component::set_component;

    bool contains_under_write_lock(const std::string& value)
    {
        auto lock = write_lock();
        return contains(value);
    }
};

TEST(set_component, contains_compares_whole_texts)
{
    auto set = std::make_shared<hash_set>();
    EXPECT_FALSE(set->contains(""));
    EXPECT_FALSE(set->contains("ab"));
    EXPECT_TRUE(set->add("ab"));
    EXPECT_FALSE(set->add("ab"));
    EXPECT_TRUE(set->contains("ab"));
    EXPECT_FALSE(set->contains("AB"));
    EXPECT_FALSE(set->contains("a"));
    EXPECT_FALSE(set->contains(""));
    set->add("");
    EXPECT_TRUE(set->contains(""));
    // The explicit length keeps the leading NUL; without it the text would be empty, which the set
    // now holds.
    EXPECT_FALSE(set->contains(std::string("\0ab", 3)));

    // The lock is not recursive: asking while holding it for writing is refused.
    try {
        set->contains_under_write_lock("ab");
        FAIL() << "no exception";
    } catch (const std::system_error& e) {
        EXPECT_EQ(e.code(), std::errc::resource_deadlock_would_occur);
    }
}

TEST(entity, typed_get_refuses_a_component_of_another_type)
{
    auto root = std::make_shared<shared_entity>();
    root->add<time_component>();
    // Stored under the set's key, but not a set.
    root->set(type_key<hash_set>, root->get<time_component>());
    EXPECT_FALSE(root->get<hash_set>());
    EXPECT_FALSE(root->find<hash_set>());
    EXPECT_TRUE(root->get<time_component>());
}

} // namespace
} // namespace tav
