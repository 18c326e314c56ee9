// Users with their first role or all their roles.
#include "db/table/user_with_roles_table.h"

#include "message/role_data.h"
#include "message/user/user_data.h"
#include "table_fixture.h"

#include <string>
#include <utility>
#include <vector>

namespace tav {
namespace {

using user_with_roles_table_test = test::table_fixture;
using user_list = std::vector<std::shared_ptr<user_data>>;

// Keeps the order of the roles, so the comparisons also check their sorting. The user must not be
// null.
std::vector<std::string> role_names(const std::shared_ptr<user_data>& user)
{
    std::vector<std::string> names;
    for (const auto& role : user->roles)
        names.push_back(role->name);
    return names;
}

// Each user as "id:role,role".
std::vector<std::string> summary(const user_list& users)
{
    std::vector<std::string> result;
    for (const auto& user : users) {
        std::string line = std::to_string(user->id) + ":";
        const auto names = role_names(user);
        // The comma goes before each name but the first, so a user without roles becomes just
        // "3:".
        for (std::size_t i = 0; i < names.size(); ++i)
            line += (i ? "," : "") + names[i];
        result.push_back(line);
    }
    return result;
}

TEST_F(user_with_roles_table_test, an_unknown_user_is_no_record_in_either_family)
{
    EXPECT_FALSE(user_get_with_top_role(db, 99, true));
    // The 1 is the viewer; naming one does not turn an unknown user into an empty record.
    EXPECT_FALSE(user_get_with_top_role(db, 99, 1, false));
    EXPECT_FALSE(user_get_by_hash_with_top_role(db, "\x99", true));
    EXPECT_FALSE(user_get_with_roles(db, 99, true));
    EXPECT_FALSE(user_get_by_hash_with_roles(std::string_view{"\x99"}, false));
}

TEST_F(user_with_roles_table_test, one_user)
{
    // Alice holds Admin and User. This family returns only the first by rank, so the list has one
    // entry, where user_get_with_roles below gives both.
    const auto alice = user_get_with_top_role(db, 1, false);
    ASSERT_TRUE(alice);
    EXPECT_EQ(role_names(alice), (std::vector<std::string>{"Admin"}));
    const auto& admin = *alice->roles[0];
    EXPECT_EQ(admin.id, 2u);
    EXPECT_EQ(admin.rank, 1u);
    EXPECT_EQ(admin.permissions, 524287u);
    EXPECT_EQ(admin.message_size, 16384u);
    // This is 2^32, one more than 32 bits can hold, so it also checks that the size is not cut to
    // 32 bits on its way from the row.
    EXPECT_EQ(admin.attachment_size, 4294967296u);
    EXPECT_EQ(admin.owner_id, 0u);
    EXPECT_EQ(admin.bits.load(), role_data::bit_visible);

    EXPECT_EQ(role_names(user_get_with_roles(db, 1, true)), (std::vector<std::string>{"Admin", "User"}));
    EXPECT_EQ(role_names(user_get_by_hash_with_roles(db, "\xa1", 2, false)), (std::vector<std::string>{"Admin", "User"}));

    // Bob holds only a hidden role: shown with all_roles, or to Bob himself.
    EXPECT_TRUE(user_get_with_top_role(db, 2, false)->roles.empty());
    EXPECT_TRUE(user_get_with_roles(db, 2, false)->roles.empty());
    EXPECT_EQ(role_names(user_get_with_top_role(db, 2, true)), (std::vector<std::string>{"Hidden"}));
    // User 2 viewed by user 2: the viewer's own hidden role is shown even though all_roles is
    // false. The next call has viewer 1 and gets an empty list for the same user.
    EXPECT_EQ(role_names(user_get_with_roles(2, 2, false)), (std::vector<std::string>{"Hidden"}));
    const auto seen = user_get_with_top_role(2, 1, false);
    EXPECT_TRUE(seen->roles.empty());
    EXPECT_EQ(seen->bits.load(), user_data::bit_active | user_data::bit_muted);
    EXPECT_EQ(user_get_by_hash_with_top_role("\xa2", 2, true)->bits.load(), user_data::bit_active | user_data::bit_owner);

    // A user without any role; the built-in role is marked when held.
    EXPECT_TRUE(user_get_with_top_role(3, true)->roles.empty());
    // Comes after the check that user 3 has no role, and gives the next line the entry it reads at
    // roles[0].
    db->execute("INSERT INTO user_role(user_id, role_id, created) VALUES(3, 1, 1)");
    EXPECT_EQ(user_get_with_roles(3, true)->roles[0]->bits.load(), role_data::bit_builtin | role_data::bit_visible);
}

TEST_F(user_with_roles_table_test, lists)
{
    // Top role: by the first role's rank, users without a role last.
    EXPECT_EQ(summary(user_get_all_with_top_role(db, true)),
              (std::vector<std::string>{"1:Admin", "2:Hidden", "4:User", "3:"}));
    // Viewer 2 sees the own hidden role, so Bob keeps his place and the list equals the one with
    // all_roles set.
    EXPECT_EQ(summary(user_get_all_with_top_role(db, 2, false)),
              (std::vector<std::string>{"1:Admin", "2:Hidden", "4:User", "3:"}));
    // Pages hold active users only, so carol, last in the full lists as "3:", is missing here.
    EXPECT_EQ(summary(user_get_page_with_top_role(db, 0, true)), (std::vector<std::string>{"1:Admin", "2:Hidden", "4:User"}));
    EXPECT_EQ(summary(user_search_with_top_role(db, "Hb", true)), (std::vector<std::string>{"4:User"}));

    // All roles: by name then id, each user's roles by rank; hidden ones only when asked.
    EXPECT_EQ(summary(user_get_all_with_roles(db, true)),
              (std::vector<std::string>{"1:Admin,User", "2:Hidden", "4:User", "3:"}));
    // Leaving out a hidden role does not leave out its holder: Bob stays in the list with no
    // roles.
    EXPECT_EQ(summary(user_get_all_with_roles(false)), (std::vector<std::string>{"1:Admin,User", "2:", "4:User", "3:"}));
    EXPECT_EQ(summary(user_search_with_roles(db, "b", 1, false)), (std::vector<std::string>{"2:", "4:User"}));
    // Bob has no a in his name; he is found by his base-58 hash, Ha2.
    EXPECT_EQ(summary(user_search_with_roles("a", true)), (std::vector<std::string>{"1:Admin,User", "2:Hidden"}));
}

TEST_F(user_with_roles_table_test, all_roles_pages_count_rows_so_a_user_may_straddle_two)
{
    // alice gets 15 more roles: 17 rows of hers, then Bob's and bob's.
    std::string sql;
    // Ids 10 to 24 make 15 roles, with the id as rank, so they sort behind Admin with rank 1. With
    // Admin and User alice has 17 rows, one more than the 16 that fit on a page.
    for (int i = 10; i < 25; ++i)
        sql += "INSERT INTO role(id, created, name, rank) VALUES(" + std::to_string(i) + ", 1, 'r" + std::to_string(i) +
               "', " + std::to_string(i) + "); INSERT INTO user_role(user_id, role_id, created) VALUES(1, " +
               std::to_string(i) + ", 1);";
    db->execute(sql);

    // All 16 rows of this page are alice's, so it yields a single user with 16 roles.
    const auto first = user_get_page_with_roles(db, 0, true);
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first[0]->roles.size(), 16u);
    // The offset counts rows, so the next page starts at 16 although the first gave only one user.
    // It holds alice's 17th row, then Bob's and bob's. Code that joins pages must merge the
    // entries for alice, who appears in both.
    const auto second = user_get_page_with_roles(db, 16, 1, true);
    ASSERT_EQ(second.size(), 3u);
    EXPECT_EQ(second[0]->id, 1u);
    EXPECT_EQ(second[0]->roles.size(), 1u);
    EXPECT_EQ(second[0]->bits.load(), user_data::bit_active | user_data::bit_owner);
    EXPECT_EQ(second[1]->bits.load(), user_data::bit_active | user_data::bit_muted);
    // With the top role each user takes one row, so offset 16 lies far beyond the three active
    // users, however many roles alice has.
    EXPECT_EQ(user_get_page_with_top_role(16, true).size(), 0u);
}

} // namespace
} // namespace tav
