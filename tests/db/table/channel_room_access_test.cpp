// Who may see and manage channels and rooms: one truth table over the fixture's users and
// channels (public, secret with a direct member, secret linked to a role, secret owned by a
// holder of the secret-channel bit, secret owned by a user without roles, missing), and the
// rooms in them, reached through their own channel or through another one.
//
// Users: 1 alice (Admin: every bit, and User), 2 Bob (Hidden: the secret-channel bit only),
// 3 carol (no role), 4 bob (User: neither channel bit), 99 no user row. Role 1 holds neither
// channel bit unless a test gives it them.
#include "db/table/channel_access_table.h"
#include "db/table/role_table.h"
#include "db/table/room_table.h"
#include "db/table/user_permission_table.h"
#include "message/channel_data.h"

#include "content_fixture.h"

#include <map>
#include <optional>
#include <set>
#include <string>

namespace tav {
namespace {

using channel_room_access_test = test::content_fixture;
using id_set = std::set<std::uint64_t>;

// A read of a channel's own rows within a bound that this world never reaches, as the ask of
// some users answers: no value for a public channel.
std::optional<id_set> whole(const channel_sight_within& read)
{
    EXPECT_FALSE(read.seen.more);
    if (read.every_user)
        return std::nullopt;
    return read.seen.ids;
}

TEST_F(channel_room_access_test, truth_table)
{
    struct row
    {
        std::uint64_t channel;
        std::uint64_t user;
        bool can_access;
        bool secret_has_permission;
        bool has_permission;
        bool public_has_permission;
    };
    const row rows[] = {
        // Public: everyone sees it; managing takes the public-channel bit on one role.
        {1, 1, true, false, true, true},
        {1, 2, true, false, false, false},
        {1, 3, true, false, false, false},
        {1, 4, true, false, false, false},
        {1, 99, true, false, false, false},
        // Secret, owner alice (holds the bit), direct member Bob (holds it too).
        {2, 1, true, true, true, false},
        {2, 2, true, true, true, false},
        {2, 3, false, false, false, false},
        {2, 4, false, false, false, false},
        // Secret, linked to role User: its holders see it; only alice also holds the bit.
        {3, 1, true, true, true, false},
        {3, 2, false, false, false, false},
        {3, 3, false, false, false, false},
        {3, 4, true, false, false, false},
        // Secret, owned by Bob, who holds the bit.
        {4, 1, false, false, false, false},
        {4, 2, true, true, true, false},
        // Secret, owned by carol, who holds no role: nobody.
        {5, 1, false, false, false, false},
        {5, 3, false, false, false, false},
        // No such channel.
        {99, 1, false, false, false, false},
    };
    // Rooms 1 to 4 lie in channels 1, 2, 3 and 5.
    const std::map<std::uint64_t, std::uint64_t> room_of = {{1, 1}, {2, 2}, {3, 3}, {5, 4}};
    for (const auto& r : rows) {
        SCOPED_TRACE("channel " + std::to_string(r.channel) + ", user " + std::to_string(r.user));
        EXPECT_EQ(channel_can_access(db, r.channel, r.user), r.can_access);
        EXPECT_EQ(channel_secret_has_permission(db, r.channel, r.user), r.secret_has_permission);
        EXPECT_EQ(channel_has_permission(db, r.channel, r.user), r.has_permission);
        EXPECT_EQ(channel_public_has_permission(db, r.channel, r.user), r.public_has_permission);
        EXPECT_EQ(channel_is_owner(db, r.channel, r.user),
                  (r.channel == 1 || r.channel == 2) ? r.user == 1 : r.channel == 4 ? r.user == 2
                                                   : (r.channel == 3 || r.channel == 5) && r.user == 3);
        if (const auto room = room_of.find(r.channel); room != room_of.end()) {
            EXPECT_EQ(room_can_access(db, room->second, r.channel, r.user), r.can_access);
            EXPECT_EQ(room_has_permission(db, room->second, r.channel, r.user), r.has_permission);
        }
    }

    // Channel 1 is public: every user sees it, and its sight names nobody.
    const std::pair<std::uint64_t, id_set> audiences[] = {
        {1, {}}, {2, {1, 2}}, {3, {1, 4}}, {4, {2}}, {5, {}}, {99, {}}};
    for (const auto& [channel, users] : audiences) {
        SCOPED_TRACE("audience of channel " + std::to_string(channel));
        // Read through the channel's own rows, a public channel told apart from a secret one
        // nobody sees.
        const auto sight = channel == 1 ? std::nullopt : std::optional<id_set>(users);
        EXPECT_EQ(whole(channel_get_sight_within(db, channel, 10)), sight);
        if (const auto room = room_of.find(channel); room != room_of.end()) {
            EXPECT_EQ(whole(room_get_sight_within(db, room->second, 10)), sight);
        }
        // Asked of some users alone: those of them in the sight, a public channel still told.
        for (const id_set& asked : {id_set{}, id_set{1}, id_set{2, 3, 4}, id_set{1, 2, 3, 4, 5, 6, 7}}) {
            std::optional<id_set> among;
            if (sight) {
                among.emplace();
                for (const auto id : *sight)
                    if (asked.contains(id))
                        among->insert(id);
            }
            EXPECT_EQ(channel_get_sight_among(db, channel, asked), among);
            if (const auto room = room_of.find(channel); room != room_of.end())
                EXPECT_EQ(room_get_sight_among(db, room->second, asked), among);
        }
    }
    EXPECT_EQ(whole(room_get_sight_within(db, 99, 10)), id_set{});
    EXPECT_EQ(room_get_sight_among(db, 99, {1, 2}), id_set{});
}

// What a change can cost, read through the rows the change touches: who sees a secret channel
// through one role's link (the role's holders, read within a bound or asked of some users,
// times the secret channels linked to it), which secret channels a user sees through one role
// (its links, and what the user owns while the role holds the secret-channel bit), and which
// secret channels a user does not see at all.
TEST_F(channel_room_access_test, what_a_change_can_cost)
{
    // Role User (3) is also linked to the public channel: a link there costs nobody sight.
    db->execute("INSERT INTO channel_role(channel_id, role_id, created) VALUES (1, 3, 1)");
    const struct
    {
        std::uint64_t role;
        id_set holders;
        id_set secret_links;
    } links[] = {{3, {1, 4}, {3}}, {4, {2}, {}}, {99, {}, {}}};
    for (const auto& link : links) {
        SCOPED_TRACE("role " + std::to_string(link.role));
        const auto holders = channel_get_role_holders_within(db, link.role, 10);
        EXPECT_FALSE(holders.more);
        EXPECT_EQ(holders.ids, link.holders);
        id_set among;
        for (const auto id : link.holders)
            if (id != 1)
                among.insert(id);
        EXPECT_EQ(channel_get_role_holders_among(db, link.role, {2, 3, 4, 99}), among);
        EXPECT_EQ(role_get_secret_channel_ids(db, link.role), link.secret_links);
    }
    const struct
    {
        std::uint64_t user;
        std::uint64_t role;
        id_set channels;
    } sights[] = {
        // Linked to the secret channel 3 (and the public 1, which is nobody's to lose).
        {4, 3, {3}},
        // Admin holds the secret-channel bit: alice's own secret channel 2; no links.
        {1, 2, {2}},
        // Hidden holds the bit alone: Bob's channel 4.
        {2, 4, {4}},
        // A role without the bit costs an owner nothing: carol's channel 5 stays out (3 comes
        // by the link).
        {3, 3, {3}},
        {3, 1, {}},
    };
    for (const auto& sight : sights) {
        SCOPED_TRACE("user " + std::to_string(sight.user) + ", role " + std::to_string(sight.role));
        EXPECT_EQ(channel_get_role_sight_ids(db, sight.user, sight.role), sight.channels);
    }
    const std::pair<std::uint64_t, id_set> hidden[] = {
        {1, {4, 5}}, {2, {3, 5}}, {3, {2, 3, 4, 5}}, {4, {2, 4, 5}}, {99, {2, 3, 4, 5}}};
    for (const auto& [user, channels] : hidden) {
        SCOPED_TRACE("hidden from user " + std::to_string(user));
        EXPECT_EQ(channel_get_hidden_ids(db, user), channels);
    }
}

TEST_F(channel_room_access_test, a_room_is_reached_only_through_its_own_channel)
{
    // Room 4 lies in the closed channel 5; naming the public channel 1 must not open it.
    for (const std::uint64_t user : {1, 2, 3, 4}) {
        SCOPED_TRACE(user);
        EXPECT_FALSE(room_can_access(db, 4, 1, user));
        EXPECT_FALSE(room_has_permission(db, 4, 1, user));
        EXPECT_FALSE(room_can_access(db, 1, 2, user));
        EXPECT_FALSE(room_can_access(db, 99, 1, user));
    }
    EXPECT_TRUE(room_can_access(db, 1, 1, 3));
}

TEST_F(channel_room_access_test, granting_the_owner_the_secret_bit_opens_its_channel)
{
    EXPECT_FALSE(channel_can_access(db, 5, 3));
    db->execute("INSERT INTO user_role(user_id, role_id, created) VALUES (3, 4, 1)");
    EXPECT_TRUE(channel_can_access(db, 5, 3));
    EXPECT_TRUE(room_can_access(db, 4, 5, 3));
    EXPECT_EQ(whole(channel_get_sight_within(db, 5, 10)), id_set{3});
    EXPECT_EQ(whole(room_get_sight_within(db, 4, 10)), id_set{3});
    EXPECT_EQ(channel_get_sight_among(db, 5, {1, 2, 3, 4}), id_set{3});
    EXPECT_TRUE(channel_has_permission(db, 5, 3));
    EXPECT_TRUE(room_has_permission(db, 4, 5, 3));
}

// Role 1's bits count for every user, as user_has_permission counts them, in every check and
// audience alike: an owner without roles sees its secret channel and may manage it, a role
// member may change its members, anyone may manage a public one; sight still takes a member.
TEST_F(channel_room_access_test, role_one_counts_for_every_user)
{
    db->execute("UPDATE role SET permissions = permissions | 384 WHERE id = 1");
    EXPECT_TRUE(channel_can_access(db, 5, 3));
    EXPECT_TRUE(room_can_access(db, 4, 5, 3));
    EXPECT_EQ(whole(channel_get_sight_within(db, 5, 10)), id_set{3});
    EXPECT_EQ(whole(room_get_sight_within(db, 4, 10)), id_set{3});
    EXPECT_EQ(channel_get_sight_among(db, 5, {1, 2, 3, 4}), id_set{3});
    // Role 1's bit reaches every owner, so what it costs them is every secret channel they own.
    EXPECT_EQ(channel_get_role_sight_ids(db, 3, 1), (id_set{3, 5}));
    EXPECT_EQ(channel_get_hidden_ids(db, 3), (id_set{2, 4}));
    // carol owns channels 3 and 5.
    EXPECT_EQ(user_get_channel_ids(db, 3), (id_set{1, 3, 5}));
    EXPECT_EQ(user_get_channels(db, 3).size(), 3u);
    EXPECT_TRUE(channel_has_permission(db, 5, 3));
    EXPECT_TRUE(room_has_permission(db, 4, 5, 3));
    EXPECT_TRUE(channel_secret_has_permission(db, 3, 4));
    EXPECT_TRUE(channel_has_permission(db, 1, 4));
    EXPECT_TRUE(channel_public_has_permission(db, 1, 99));
    EXPECT_FALSE(channel_can_access(db, 2, 4));
    EXPECT_FALSE(channel_has_permission(db, 2, 4));
}

TEST_F(channel_room_access_test, role_bits_never_add_up)
{
    db->execute("INSERT INTO role(id, created, name, permissions) VALUES (5, 1, 'Open', 256);"
                "INSERT INTO channel_role(channel_id, role_id, created) VALUES (4, 4, 1), (4, 5, 1);"
                "INSERT INTO user_role(user_id, role_id, created) VALUES (4, 4, 1), (4, 5, 1);");
    EXPECT_TRUE(channel_role_has_permission(db, 4, 128));
    EXPECT_TRUE(channel_role_has_permission(db, 4, permissions{}.add(256)));
    EXPECT_FALSE(channel_role_has_permission(db, 4, 384));
    EXPECT_EQ(channel_get_permissions(db, 4).get(), 384u);
    EXPECT_EQ(channel_get_permissions(db, 99).get(), 0u);
    // bob now holds both bits, on two roles: a role member of the secret channel with 128.
    EXPECT_TRUE(channel_secret_has_permission(db, 4, 4));
    // On a secret channel the public bit alone never suffices, for its owner (Bob owns 4) or a
    // direct member (Bob in 2), although the member still sees it.
    db->execute("DELETE FROM user_role WHERE user_id = 2; INSERT INTO user_role(user_id, role_id, created) VALUES "
                "(2, 5, 1)");
    EXPECT_FALSE(channel_has_permission(db, 4, 2));
    EXPECT_FALSE(room_has_permission(db, 2, 2, 2));
    EXPECT_TRUE(room_can_access(db, 2, 2, 2));
}

} // namespace
} // namespace tav
