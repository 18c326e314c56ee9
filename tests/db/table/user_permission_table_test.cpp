// Who holds which rights and sees which channels, on the fixture's users, roles and channels.
#include "db/table/role_table.h"
#include "db/table/user_permission_table.h"

#include "table_fixture.h"

#include <set>

namespace tav {
namespace {

using user_permission_table_test = test::table_fixture;

// The id 99 has no user in the fixture; the role tests below use it as an unknown role id too.
constexpr std::uint64_t alice = 1, bob_upper = 2, carol = 3, bob = 4, nobody = 99;
// The sets are nested: user_bits is default_bits plus 2048, and admin_bits has all 19 low bits set
// (2^19 - 1), so the union of admin_bits and user_bits is admin_bits again.
constexpr std::uint64_t default_bits = 483359, admin_bits = 524287, user_bits = 485407;

TEST_F(user_permission_table_test, a_user_holds_a_mask_through_one_role_or_the_default_role)
{
    struct mask_case
    {
        const char* name;
        std::uint64_t user;
        std::uint64_t mask;
        bool held;
    };
    // A mask is held only if one role covers all of it. Bob has secret_channel from his own role
    // and room_text from the default role, and passes for each alone, yet fails for both together
    // because bits are not added up across the two sources.
    const mask_case cases[] = {
        {"mask 0, any user", nobody, 0, true},
        {"admin bit through Admin", alice, permissions::server_admin, true},
        {"no role: default bits", carol, permissions::room_text, true},
        {"no role: bit the default lacks", carol, permissions::secret_channel, false},
        {"own role's bit", bob_upper, permissions::secret_channel, true},
        {"default bit the own role lacks", bob_upper, permissions::room_text, true},
        {"two bits from two sources are not held", bob_upper, permissions::secret_channel | permissions::room_text, false},
        {"unknown user gets the default", nobody, permissions::room_voice, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(user_has_permission(db, c.user, c.mask), c.held);
        // The form without a connection, taking a permissions object, must give the same answer as
        // the one with a raw mask.
        EXPECT_EQ(user_has_permission(c.user, permissions{c.mask}), c.held);
    }
}

// This set can be narrower than what user_has_permission grants. Bob is reported with
// secret_channel alone, though the check above also passes him for room_text through the default
// role, so neither function can stand in for the other.
TEST_F(user_permission_table_test, permissions_are_the_union_of_own_roles_or_else_the_default)
{
    EXPECT_EQ(user_get_permissions(db, alice).get(), admin_bits | user_bits);
    EXPECT_EQ(user_get_permissions(db, bob_upper).get(), permissions::secret_channel); // without role 1's bits
    EXPECT_EQ(user_get_permissions(db, carol).get(), default_bits);
    EXPECT_EQ(user_get_permissions(nobody).get(), default_bits);
    EXPECT_EQ(role_get_user_permissions(db, bob).get(), user_bits);
}

TEST_F(user_permission_table_test, without_role_1_only_own_roles_count)
{
    // Role 1 is the source of the default bits. Once it is gone, carol, who has no role, holds
    // nothing except the empty mask, while Bob's own role goes on working.
    db->execute("DELETE FROM role WHERE id = 1");
    EXPECT_TRUE(role_get_default_permissions(db).empty());
    EXPECT_TRUE(user_get_permissions(db, carol).empty());
    EXPECT_FALSE(user_has_permission(db, carol, permissions::room_text));
    EXPECT_TRUE(user_has_permission(db, carol, 0));
    EXPECT_TRUE(user_has_permission(db, bob_upper, permissions::secret_channel));
}

TEST_F(user_permission_table_test, visible_channels)
{
    struct channel_case
    {
        const char* name;
        std::uint64_t user;
        std::set<std::uint64_t> channels;
    };
    // Channel 1 is in each set, even for an id without a user. Carol's case shows that owning a
    // channel does not make it visible without a role that carries the needed bit.
    const channel_case cases[] = {
        {"owner with the bit, linked role", alice, {1, 2, 3}},
        {"member, owner through own role's bit", bob_upper, {1, 2, 4}},
        {"owner without any role sees only public", carol, {1}},
        {"linked role only", bob, {1, 3}},
        {"unknown user sees public", nobody, {1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(user_get_channel_ids(db, c.user), c.channels);
    }
    EXPECT_EQ(user_get_channel_ids(carol), (std::set<std::uint64_t>{1}));
}

TEST_F(user_permission_table_test, role_permissions_and_channels)
{
    EXPECT_TRUE(role_has_permission(db, 2, permissions::server_admin));
    EXPECT_FALSE(role_has_permission(db, 1, permissions::server_admin));
    EXPECT_TRUE(role_has_permission(db, 3, 0));
    // Unlike a user, a role must exist to hold even mask 0: role 3 passes with it, an unknown role
    // does not.
    EXPECT_FALSE(role_has_permission(db, nobody, 0));
    EXPECT_TRUE(role_has_permission(4, permissions{permissions::secret_channel}));
    EXPECT_EQ(role_get_default_permissions().get(), default_bits);
    EXPECT_EQ(role_get_channel_ids(db, 3), (std::set<std::uint64_t>{3}));
    EXPECT_TRUE(role_get_channel_ids(nobody).empty());
}

} // namespace
} // namespace tav
