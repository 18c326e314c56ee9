// Role records with their channels and users, and the server row.
#include "db/table/role_table.h"
#include "db/table/server_table.h"

#include "core/version.h"
#include "db/table/channel_access_table.h"
#include "message/channel_data.h"
#include "message/role_data.h"
#include "message/server/server_data.h"
#include "message/user/user_data.h"
#include "table_fixture.h"

#include <limits>
#include <string>
#include <vector>

namespace tav {
namespace {

using role_server_table_test = test::table_fixture;

// Keeps the list's own order, so the expectations built on it check sorting as well as membership.
// Each item is dereferenced, so the list must hold no null pointers.
template <typename List>
std::vector<std::string> names(const List& list)
{
    std::vector<std::string> result;
    for (const auto& item : list)
        result.push_back(item->name);
    return result;
}

TEST_F(role_server_table_test, one_role)
{
    // The last argument is the user who asks. With 0 nobody asks, and the owner flag stays off in
    // the exact comparison of bits further down.
    const auto admin = role_get(db, 2, 0);
    ASSERT_TRUE(admin);
    EXPECT_EQ(admin->name, "Admin");
    EXPECT_EQ(admin->permissions, 524287u);
    EXPECT_EQ(admin->rank, 1u);
    EXPECT_EQ(admin->color, 15490431u);
    // 4294967296 is 2^32, one more than 32 bits can hold: a size narrowed to 32 bits on its way
    // from the row would arrive as 0.
    EXPECT_EQ(admin->attachment_size, 4294967296u);
    EXPECT_EQ(admin->private_attachment_size, 31457280u);
    EXPECT_EQ(admin->public_attachment_size, 31457280u);
    EXPECT_EQ(admin->attachments, 8u);
    EXPECT_EQ(admin->file_size, 4294967296u);
    EXPECT_EQ(admin->message_size, 16384u);
    EXPECT_EQ(admin->bits.load(), role_data::bit_visible);

    // The owner flag depends on who asks: user 2 gets it for role 4, user 1 gets no bits at all
    // for the same role.
    EXPECT_EQ(role_get(db, 4, 2)->bits.load(), role_data::bit_owner);
    EXPECT_EQ(role_get(4, 1)->bits.load(), 0u);
    EXPECT_FALSE(role_get(db, 99, 1));

    // Role 1 has no owner: nobody owns it, also when nobody asks.
    const auto fallback = role_get_default(db);
    ASSERT_TRUE(fallback);
    EXPECT_EQ(fallback->bits.load(), role_data::bit_builtin | role_data::bit_visible);
    // The default role is read from row 1 at each call, so once the row is gone the next call
    // comes back empty.
    db->execute("DELETE FROM role WHERE id = 1");
    EXPECT_FALSE(role_get_default());
}

TEST_F(role_server_table_test, role_lists)
{
    // Sorted by name, not id: by id, Default (1) would come before Admin (2). Passing false leaves
    // Hidden out.
    EXPECT_EQ(names(role_get_all(db, 0, false)), (std::vector<std::string>{"Admin", "Default", "User"}));
    const auto all = role_get_all(2, true);
    EXPECT_EQ(names(all), (std::vector<std::string>{"Admin", "Default", "Hidden", "User"}));
    EXPECT_EQ(all[2]->bits.load(), role_data::bit_owner);

    // The muted state belongs to user 4 alone, so of the reads below only the one asked by user 4
    // adds the muted bit to the channel's secret bit.
    db->execute("INSERT INTO user_channel_state(owner_id, channel_id, muted) VALUES(4, 3, 1)");
    const auto linked = role_get_channels(db, 3);
    ASSERT_EQ(names(linked), (std::vector<std::string>{"Linked"}));
    EXPECT_EQ(linked[0]->bits.load(), channel_data::bit_secret);
    EXPECT_EQ(role_get_channels(db, 3, 4)[0]->bits.load(), channel_data::bit_secret | channel_data::bit_muted);
    EXPECT_EQ(role_get_channels(3, 1)[0]->bits.load(), channel_data::bit_secret);
    EXPECT_TRUE(role_get_channels(db, 99).empty());

    const auto users = role_get_users(db, 3);
    ASSERT_EQ(names(users), (std::vector<std::string>{"alice", "bob"}));
    EXPECT_EQ(users[0]->bits.load(), user_data::bit_active);
    // Asked by user 1, who is alice, her own record gains the owner bit that the read without an
    // asker lacks.
    const auto seen_by_alice = role_get_users(db, 3, 1);
    EXPECT_EQ(seen_by_alice[0]->bits.load(), user_data::bit_active | user_data::bit_owner);
    EXPECT_EQ(role_get_users(4, 1)[0]->bits.load(), user_data::bit_active | user_data::bit_muted);
    // Role 1 lists no holders, which is why the owner read in the next test treats it apart and
    // takes every secret channel's owner.
    EXPECT_TRUE(role_get_users(db, 1).empty());
}

// Who sees a secret channel through a role: the holders of a linked role, and the owners who
// hold the role (every secret channel's owner for role 1); public channels never.
TEST_F(role_server_table_test, secret_viewers_through_a_role)
{
    using viewers = channel_viewers;
    const struct
    {
        const char* name;
        std::uint64_t role;
        bool link;
        viewers expected;
    } cases[] = {
        {"User's link: its holders alice and bob", 3, true, {{3, {1, 4}}}},
        {"Hidden has no link", 4, true, {}},
        {"Hidden's holder Bob owns channel 4", 4, false, {{4, {2}}}},
        {"Admin's holder alice owns channel 2; channel 1 is public", 2, false, {{2, {1}}}},
        {"role 1: every secret channel's owner", 1, false, {{2, {1}}, {3, {3}}, {4, {2}}, {5, {3}}}},
        {"no such role", 99, false, {}},
    };
    // The links read as two sets, whose product is who sees what: the holders within a bound
    // no world here reaches.
    const auto through_links = [&](std::uint64_t role, viewers& found) {
        // For role 3 the holders are 1 and 4 and the linked secret channel is 3, giving {3, {1,
        // 4}}. A role without links adds no key, so its map stays empty.
        const auto holders = channel_get_role_holders_within(db, role, 100);
        // A failed assertion here leaves only the lambda; the caller goes on with a map that lacks
        // these viewers.
        ASSERT_FALSE(holders.more);
        for (const auto channel : role_get_secret_channel_ids(db, role))
            found[channel].insert(holders.ids.begin(), holders.ids.end());
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        // Both reads add to the map they are given, so each row needs a fresh one.
        viewers found;
        if (row.link)
            through_links(row.role, found);
        else
            EXPECT_TRUE(role_add_owner_viewers_within(db, row.role, std::numeric_limits<std::size_t>::max(), found));
        EXPECT_EQ(found, row.expected);
    }
    // Both in one map: User's holders own channel 2 (alice) and see channel 3 by its link.
    viewers both;
    through_links(3, both);
    EXPECT_TRUE(role_add_owner_viewers_within(db, 3, std::numeric_limits<std::size_t>::max(), both));
    EXPECT_EQ(both, (viewers{{2, {1}}, {3, {1, 4}}}));
    // Role 1 merges into what is there: owner 3 joins 1 and 4 on channel 3, owner 1 of channel 2
    // is already present, and channels 4 and 5 are new keys.
    EXPECT_TRUE(role_add_owner_viewers_within(db, 1, std::numeric_limits<std::size_t>::max(), both));
    EXPECT_EQ(both, (viewers{{2, {1}}, {3, {1, 3, 4}}, {4, {2}}, {5, {3}}}));
}

TEST_F(role_server_table_test, server_row_with_the_users_muted_flag)
{
    db->execute("UPDATE config SET name = 'Home', motd = 'hi', icon_hash = x'0102', icon_size = 5, modified = 9");
    const auto server = server_get(db, 1);
    ASSERT_TRUE(server);
    EXPECT_EQ(server->name, "Home");
    EXPECT_EQ(server->motd, "hi");
    // The hash comes back as raw bytes, two of them here, not as hex text.
    EXPECT_EQ(server->icon_hash, std::string("\x01\x02"));
    EXPECT_EQ(server->icon_size, 5u);
    EXPECT_EQ(server->modified, 9u);
    EXPECT_TRUE(server->description.empty());
    EXPECT_TRUE(server->image_hash.empty());
    EXPECT_EQ(server->dsa, 1);
    EXPECT_EQ(server->kem, 1);
    EXPECT_GT(server->created, 0u);
    // The start time and the version are compared with the running program's values; the UPDATE
    // above sets neither.
    EXPECT_EQ(server->started, config->started);
    EXPECT_EQ(server->version, program_version.get());
    EXPECT_EQ(server->bits.load(), server_data::bit_secret);

    struct muted_case
    {
        const char* state;
        bool muted;
    };
    // NULL and 0 both count as not muted; only 1 sets the flag.
    for (const auto& c : {muted_case{"NULL", false}, muted_case{"0", false}, muted_case{"1", true}}) {
        SCOPED_TRACE(c.state);
        // Replacing lets each pass overwrite user 1's state from the pass before.
        db->execute(std::string{"INSERT OR REPLACE INTO user_server_state(owner_id, muted) VALUES(1, "} + c.state + ")");
        EXPECT_EQ((server_get(db, 1)->bits.load() & server_data::bit_muted) != 0, c.muted);
        // Without an asking user the muted bit stays off, even in the pass where user 1 has muted
        // the server.
        EXPECT_EQ(server_get(db)->bits.load() & server_data::bit_muted, 0u);
    }
    // User 1's row still says muted after the loop, and it must not leak into what user 2 reads.
    EXPECT_EQ(server_get(2)->bits.load() & server_data::bit_muted, 0u);

    db->execute("UPDATE config SET secret = 0");
    EXPECT_EQ(server_get()->bits.load(), 0u);
    // Comes last because every read above needs the config row; without it the result is empty,
    // with or without a user.
    db->execute("DELETE FROM config");
    EXPECT_FALSE(server_get(db, 1));
    EXPECT_FALSE(server_get(db));
}

} // namespace
} // namespace tav
