// User records: lookups, pages, searches, the access-list views and the chat list.
#include "db/table/user_table.h"

#include "core/clock.h"
#include "crypto/base58.h"
#include "db/sql_row.h"
#include "db/table/user_blacklist_table.h"
#include "db/table/user_whitelist_table.h"
#include "message/user/user_data.h"
#include "table_fixture.h"

#include <string>
#include <vector>

namespace tav {
namespace {

using user_table_test = test::table_fixture;

// Keeps the order of the list, so comparing the result checks the sorting as well as the members.
// Entries must not be null.
std::vector<std::uint64_t> ids(const user_list& users)
{
    std::vector<std::uint64_t> result;
    for (const auto& user : users)
        result.push_back(user->id);
    return result;
}

TEST_F(user_table_test, one_user_by_id_or_hash)
{
    const auto alice = user_get(db, 1);
    ASSERT_TRUE(alice);
    EXPECT_EQ(alice->name, "alice");
    EXPECT_EQ(alice->avatar, 7);
    EXPECT_EQ(alice->created, 1000u);
    EXPECT_EQ(alice->modified, 5000u);
    EXPECT_EQ(alice->dilithium_public_key, "\xd1");
    EXPECT_EQ(alice->ed25519_public_key, "\xe1");
    EXPECT_EQ(alice->kyber_public_key, "\xc1");
    EXPECT_EQ(alice->hash, "\xa1");
    EXPECT_EQ(alice->image_hash, "\xaa");
    EXPECT_EQ(alice->image_height, 10u);
    EXPECT_EQ(alice->image_size, 20u);
    EXPECT_EQ(alice->image_width, 30u);
    EXPECT_EQ(alice->bits.load(), user_data::bit_active);
    // Alice does hold roles in this fixture, but these lookups leave the list empty; the functions
    // in user_with_roles_table.h fill it.
    EXPECT_TRUE(alice->roles.empty());

    // The second id is the viewer, and some bits depend on it: one's own record gets bit_owner,
    // and user 2 seen by user 1 gets bit_muted. Without a viewer, as above, neither is set.
    EXPECT_EQ(user_get(db, 1, 1)->bits.load(), user_data::bit_active | user_data::bit_owner);
    EXPECT_EQ(user_get(2, 1)->bits.load(), user_data::bit_active | user_data::bit_muted);
    EXPECT_EQ(user_get(db, 3)->bits.load(), 0u);
    EXPECT_FALSE(user_get(db, 99));
    EXPECT_FALSE(user_get(99, 1));

    EXPECT_EQ(user_get_by_hash(db, "\xa2")->id, 2u);
    EXPECT_EQ(user_get_by_hash("\xa2", 1)->bits.load(), user_data::bit_active | user_data::bit_muted);
    // The lookup compares the raw hash bytes, so the base-58 text of the same hash finds nothing.
    EXPECT_FALSE(user_get_by_hash(db, "Ha2"));
}

TEST_F(user_table_test, pages_all_recent_and_search)
{
    // Bob and bob compare equal, so the id decides.
    EXPECT_EQ(ids(user_get_page(db, 0)), (std::vector<std::uint64_t>{1, 2, 4}));
    // The 2 is an offset and the 1 a viewer: skipping two of the active users 1, 2, 4 leaves 4.
    // Offset 3 is already past the end, as the inactive carol is not in the pages.
    EXPECT_EQ(ids(user_get_page(db, 2, 1)), (std::vector<std::uint64_t>{4}));
    EXPECT_TRUE(user_get_page(3).empty());
    const auto all = user_get_all(db);
    EXPECT_EQ(all.size(), 4u);
    EXPECT_EQ(all.back()->id, 3u);
    // Here the single number is a viewer, not an offset as in user_get_page, so the list is still
    // complete, with the inactive carol included.
    EXPECT_EQ(user_get_all(2).size(), 4u);

    EXPECT_TRUE(user_get_recent(db).empty());
    // The fixture's times lie far in the past, so nobody is recent until these two are stamped one
    // second ago. Carol, user 3, then appears although she is inactive.
    db->execute("UPDATE user SET modified = " + std::to_string(system_milliseconds() - 1000) + " WHERE id IN (2, 3)");
    EXPECT_EQ(ids(user_get_recent(db)), (std::vector<std::uint64_t>{2, 3}));
    EXPECT_EQ(user_get_recent(1).size(), 2u);

    struct search_case
    {
        const char* text;
        std::vector<std::uint64_t> found;
    };
    // In "_a_" each '_' needs one character, so "alice" cannot match by name, having nothing
    // before its a; her hash Ha1 does. The name "carol" would fit the pattern, but she is left out
    // as inactive.
    const search_case cases[] = {
        {"", {1, 2, 4}},       // every active user
        {"B", {2, 4}},         // names, either case
        {"Hb", {4}},           // the base-58 hash
        {"_a_", {1, 2}},       // '_' is a wildcard: Ha1, Ha2
        {"carol", {}},         // inactive
        {"zzz", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ids(user_search(db, c.text)), c.found);
    }
    const auto seen = user_search(db, "b", 2);
    // Stops the test here if the size is wrong, since the next lines index both entries.
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0]->bits.load(), user_data::bit_active | user_data::bit_owner);
    EXPECT_EQ(seen[1]->bits.load(), user_data::bit_active);
}

TEST_F(user_table_test, access_list_views_list_unknown_hashes_too)
{
    // Both lists receive the same two hashes in the same order, yet the expected orders differ:
    // the blacklist gives user 2 first, the whitelist the unknown hash. A hash without a user
    // comes back as a record with id 0.
    user_blacklist_add(db, "\xff");
    user_blacklist_add(db, "\xa2");
    user_whitelist_add(db, "\xff");
    user_whitelist_add(db, "\xa2");

    const auto black = user_get_blacklist(db, 1);
    ASSERT_EQ(ids(black), (std::vector<std::uint64_t>{2, 0}));
    EXPECT_EQ(black[0]->bits.load(), user_data::bit_active | user_data::bit_muted);
    EXPECT_EQ(black[1]->hash, "\xff");
    EXPECT_TRUE(black[1]->name.empty());
    EXPECT_EQ(black[1]->bits.load(), 0u); // no user, so nobody's own record
    EXPECT_EQ(ids(user_get_blacklist()), (std::vector<std::uint64_t>{2, 0}));

    EXPECT_EQ(ids(user_get_whitelist(db)), (std::vector<std::uint64_t>{0, 2}));
    EXPECT_EQ(user_get_whitelist(1)[1]->bits.load(), user_data::bit_active | user_data::bit_muted);
}

TEST_F(user_table_test, chats_list_each_partner_once_newest_first)
{
    // Texts 1 and 2 form alice's chat with user 2, text 3 her chat with user 4. Text 4 belongs to
    // owner 2 and must not touch her list: her chat with user 2 stays at 20, not 40, and so sorts
    // after the one at 30. The UPDATE creates no row, so it relies on the fixture's state row for
    // this pair.
    db->execute("INSERT INTO user_text(id, owner_id, user_id, created) VALUES(1, 1, 2, 10), (2, 1, 2, 20), (3, 1, 4, 30),"
                " (4, 2, 1, 40);"
                "UPDATE user_user_state SET last_read_id = 1 WHERE owner_id = 1 AND user_id = 2;");
    const auto chats = user_get_chats(db, 1);
    ASSERT_EQ(ids(chats), (std::vector<std::uint64_t>{4, 2}));
    // In a chat entry created and modified are the times of the first and last text, here 10 and
    // 20, not those of the user's record.
    EXPECT_EQ(chats[1]->created, 10u);
    EXPECT_EQ(chats[1]->modified, 20u);
    EXPECT_EQ(chats[1]->last_read_id, 1u);
    // Text 1 is marked as read, so of texts 1 and 2 only the second is unread.
    EXPECT_EQ(chats[1]->unread, 1u);
    EXPECT_EQ(chats[1]->bits.load(), user_data::bit_active | user_data::bit_muted);
    EXPECT_EQ(chats[0]->unread, 1u);
    EXPECT_EQ(ids(user_get_chats(2)), (std::vector<std::uint64_t>{1}));
    EXPECT_TRUE(user_get_chats(db, 3).empty());
}

TEST_F(user_table_test, owner_and_activation)
{
    // Only the two ids are compared: the fixture has no user 5.
    EXPECT_TRUE(user_is_owner(db, 5, 5));
    EXPECT_FALSE(user_is_owner(5, 6));
    EXPECT_EQ(user_activate(db, 3), 1u);
    EXPECT_EQ(value("SELECT active FROM user WHERE id = 3"), "1");
    // Without a time argument the activation still stamps modified; the call with 5678 in the next
    // test sets the time itself.
    EXPECT_NE(value("SELECT modified FROM user WHERE id = 3"), "NULL");
    EXPECT_EQ(user_activate(99), 0u);
}

// The handshake's row: all three keys name it, and a new user's row keeps what it was given.
TEST_F(user_table_test, handshake_row_by_keys_and_insert)
{
    // The keys go in the order dilithium, ed25519, kyber. All of them must match: the lookup below
    // with only the last one changed finds nobody.
    const auto alice = user_get_by_keys(db, {"\xd1", "\xe1", "\xc1"});
    ASSERT_TRUE(alice);
    EXPECT_EQ(alice->id, 1u);
    EXPECT_EQ(alice->kyber_public_key, "\xc1");
    EXPECT_FALSE(user_get_by_keys(db, {"\xd1", "\xe1", "\xc9"}));

    const auto id = user_insert(db, {"\xd9", "\xe9", "\xc9"}, "\xa9", true, 1234);
    ASSERT_NE(id, 0u);
    const auto user = user_get_by_keys({"\xd9", "\xe9", "\xc9"});
    ASSERT_TRUE(user);
    EXPECT_EQ(user->id, id);
    EXPECT_TRUE(user->bits.load() & user_data::bit_active);
    EXPECT_EQ(user->created, 1234u);
    EXPECT_EQ(user->modified, 1234u);
    EXPECT_EQ(user->hash, "\xa9");
    // The insert is given only the raw hash and must derive the base-58 column itself, the form
    // that user_search matches.
    EXPECT_EQ(value("SELECT hash_base58 FROM user WHERE id = " + std::to_string(id)),
              base58_encode(std::string_view("\xa9")));

    // One key of another user conflicts, answered with no row; it never matches that user's.
    EXPECT_EQ(user_insert(db, {"\xd8", "\xe8", "\xc1"}, "\xa8", true, 1), 0u);
    EXPECT_EQ(value("SELECT COUNT(*) FROM user WHERE hash = x'a8'"), "0");

    // The third argument is the time to store, in place of the current one.
    EXPECT_EQ(user_activate(db, id, 5678), 1u);
    EXPECT_EQ(value("SELECT modified FROM user WHERE id = " + std::to_string(id)), "5678");
}

} // namespace
} // namespace tav
