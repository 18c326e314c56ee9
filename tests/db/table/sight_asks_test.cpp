// The restricted asks of who sees a channel and who may lose that sight, checked against the
// rule itself (computed here from the rows each world inserts, and kept honest by
// channel_can_access user by user) on SQLite (a file that start-up made) and on MariaDB (the
// same tables as temporary ones): random worlds with every bound of the bounded reads around
// their edges; one world wide enough that every chunked ask asks 255, 256, 257 and 513 ids;
// the bounded reads' edges named one by one; and a channel made public or removed between a
// bounded read's statements.
#include "core/temp_folder.h"
#include "db/mariadb/maria_test_server.h"
#include "db/sql_connection_proxy.h"
#include "db/sqlite/sqlite_connection_pool.h"
#include "db/table/channel_access_table.h"
#include "db/table/role_table.h"
#include "db/table/room_table.h"
#include "db/table/sql_util_component.h"

#include "maria_permission_tables.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace tav {
namespace {

using id_set = std::set<std::uint64_t>;
using id_pairs = std::set<std::pair<std::uint64_t, std::uint64_t>>;

constexpr std::uint64_t secret_bit = 128;
constexpr std::uint64_t absent = 999'999;
constexpr auto no_bound = std::numeric_limits<std::size_t>::max();

// The rows of one world, and the rule read from them.
struct world
{
    id_set users;
    // Role id to its bits; roles 1 to 3 are the seeded ones, whose bits are set.
    std::map<std::uint64_t, std::uint64_t> roles{{1, 0}, {2, 0}, {3, 0}};
    id_pairs holdings; // (user, role)
    struct channel_row
    {
        std::uint64_t owner = 0;
        bool secret = false;
    };
    std::map<std::uint64_t, channel_row> channels;
    id_pairs members; // (channel, user)
    id_pairs links;   // (channel, role)
    // Room id to its channel, 0 for none.
    std::map<std::uint64_t, std::uint64_t> rooms;

    // One of the user's roles, or role 1, holds every bit of the mask.
    bool holds(std::uint64_t user, std::uint64_t mask) const
    {
        for (const auto& [role, bits] : roles)
            if ((role == 1 || holdings.contains({user, role})) && (bits & mask) == mask)
                return true;
        return false;
    }

    id_set holders(std::uint64_t role) const
    {
        id_set found;
        for (const auto& [user, held] : holdings)
            if (held == role)
                found.insert(user);
        return found;
    }

    std::size_t member_rows(std::uint64_t channel) const
    {
        std::size_t rows = 0;
        for (const auto& [in, user] : members)
            rows += in == channel ? 1 : 0;
        return rows;
    }

    // A holder of two linked roles is two rows.
    std::size_t holder_rows(std::uint64_t channel) const
    {
        std::size_t rows = 0;
        for (const auto& [in, role] : links)
            rows += in == channel ? holders(role).size() : 0;
        return rows;
    }

    // Owner, members and holders of linked roles: whom the channel's own rows name.
    id_set named(std::uint64_t channel) const
    {
        id_set found{channels.at(channel).owner};
        for (const auto& [in, user] : members)
            if (in == channel)
                found.insert(user);
        for (const auto& [in, role] : links)
            if (in == channel)
                found.merge(holders(role));
        return found;
    }

    bool sees(std::uint64_t channel, std::uint64_t user) const
    {
        const auto& row = channels.at(channel);
        if (!row.secret || members.contains({channel, user}))
            return true;
        for (const auto& [in, role] : links)
            if (in == channel && holdings.contains({user, role}))
                return true;
        return row.owner == user && holds(user, secret_bit);
    }

    // Who sees a secret channel, of the users.
    id_set sight(std::uint64_t channel) const
    {
        id_set found;
        for (const auto user : users)
            if (sees(channel, user))
                found.insert(user);
        return found;
    }

    // The owners who see each secret channel through the role: every secret channel's for
    // role 1, else those whose owner holds the role.
    channel_viewers owner_viewers(std::uint64_t role) const
    {
        channel_viewers found;
        for (const auto& [channel, row] : channels)
            if (row.secret && (role == 1 || holdings.contains({row.owner, role})))
                found[channel].insert(row.owner);
        return found;
    }

    void insert(sql_connection* c) const
    {
        // Each list in one statement: a MariaDB connection runs no script.
        const auto insert_rows = [c](const std::string& head, const std::vector<std::string>& rows) {
            if (rows.empty())
                return;
            std::string sql = head + " VALUES ";
            for (std::size_t i = 0; i < rows.size(); ++i)
                sql += (i == 0 ? "" : ", ") + rows[i];
            c->execute(sql);
        };
        const auto row = [](auto... values) {
            std::string text = "(";
            ((text += (text.size() > 1 ? ", " : "") + std::to_string(values)), ...);
            return text + ")";
        };
        std::vector<std::string> rows;
        for (const auto user : users) {
            const auto id = std::to_string(user);
            rows.push_back("(" + id + ", 1, 'd" + id + "', 'e" + id + "', 'h" + id + "', 'H" + id + "', 'k" + id + "')");
        }
        insert_rows("INSERT INTO user(id, created, dilithium_public_key, ed25519_public_key, hash, hash_base58, "
                    "kyber_public_key)",
                    rows);
        rows.clear();
        for (const auto& [role, bits] : roles) {
            if (role <= 3)
                c->execute("UPDATE role SET permissions = " + std::to_string(bits) + " WHERE id = " +
                           std::to_string(role));
            else
                rows.push_back("(" + std::to_string(role) + ", 1, 'r" + std::to_string(role) + "', " +
                               std::to_string(bits) + ")");
        }
        insert_rows("INSERT INTO role(id, created, name, permissions)", rows);
        rows.clear();
        for (const auto& [user, role] : holdings)
            rows.push_back(row(user, role, 1));
        insert_rows("INSERT INTO user_role(user_id, role_id, created)", rows);
        rows.clear();
        for (const auto& [channel, r] : channels)
            rows.push_back("(" + std::to_string(channel) + ", " + std::to_string(r.owner) + ", 1, 'c', " +
                           (r.secret ? "1" : "0") + ")");
        insert_rows("INSERT INTO channel(id, owner_id, created, name, secret)", rows);
        rows.clear();
        for (const auto& [channel, user] : members)
            rows.push_back(row(channel, user, 1));
        insert_rows("INSERT INTO channel_user(channel_id, user_id, created)", rows);
        rows.clear();
        for (const auto& [channel, role] : links)
            rows.push_back(row(channel, role, 1));
        insert_rows("INSERT INTO channel_role(channel_id, role_id, created)", rows);
        rows.clear();
        for (const auto& [room, channel] : rooms)
            rows.push_back("(" + std::to_string(room) + ", " + (channel == 0 ? "NULL" : std::to_string(channel)) +
                           ", " + std::to_string(*users.begin()) + ", 1, 'r', 1)");
        insert_rows("INSERT INTO room(id, channel_id, owner_id, created, name, type)", rows);
    }
};

// Every row a world inserts, gone again (the seeded roles stay).
void clear(sql_connection* c)
{
    for (const char* sql : {"DELETE FROM channel_user", "DELETE FROM channel_role", "DELETE FROM user_role",
                            "DELETE FROM room", "DELETE FROM channel", "DELETE FROM role WHERE id > 3",
                            "DELETE FROM user"})
        c->execute(sql);
}

// The bounds worth asking of a read whose answer turns at `edge` rows: none, one, each side of
// the edge, and no bound at all.
std::set<std::size_t> bounds_around(std::size_t edge)
{
    std::set<std::size_t> bounds{0, 1, edge, edge + 1, no_bound};
    if (edge > 0)
        bounds.insert(edge - 1);
    return bounds;
}

id_set both(const id_set& a, const id_set& b)
{
    id_set found;
    for (const auto id : a)
        if (b.contains(id))
            found.insert(id);
    return found;
}

// Where channel_get_sight_within turns from an answer to `more`: the most of its member rows,
// its holder rows and the users they and the owner name.
std::size_t sight_edge(const world& w, std::uint64_t channel)
{
    if (!w.channels.contains(channel))
        return 0;
    return std::max({w.member_rows(channel), w.holder_rows(channel), w.named(channel).size()});
}

// What channel_get_sight_within must answer of a channel (or of a room in it; 0 or absent for
// nobody's).
void expect_sight_within(const world& w, std::uint64_t channel, std::size_t limit, const channel_sight_within& read)
{
    SCOPED_TRACE("within " + std::to_string(limit));
    const auto row = w.channels.find(channel);
    if (row == w.channels.end() || !row->second.secret) {
        EXPECT_EQ(read.every_user, row != w.channels.end());
        EXPECT_FALSE(read.seen.more);
        EXPECT_EQ(read.seen.ids, id_set{});
        return;
    }
    EXPECT_FALSE(read.every_user);
    const bool more =
        w.member_rows(channel) > limit || w.holder_rows(channel) > limit || w.named(channel).size() > limit;
    EXPECT_EQ(read.seen.more, more);
    if (!more)
        EXPECT_EQ(read.seen.ids, w.sight(channel));
}

// What channel_get_sight_among must answer.
std::optional<id_set> sight_among(const world& w, std::uint64_t channel, const id_set& asked)
{
    const auto row = w.channels.find(channel);
    if (row == w.channels.end())
        return id_set{};
    if (!row->second.secret)
        return std::nullopt;
    return both(w.sight(channel), asked);
}

// Every restricted ask of the world (of its channels, or of those named), each asked set and each
// bound around its edge, against the rule; and the rule here against channel_can_access.
void check(const world& w, sql_connection* c, const std::vector<id_set>& asked_sets, id_set channels = {})
{
    if (channels.empty())
        for (const auto& [channel, row] : w.channels)
            channels.insert(channel);
    channels.insert(absent);
    for (const auto channel : channels) {
        SCOPED_TRACE("channel " + std::to_string(channel));
        const auto row = w.channels.find(channel);
        if (row != w.channels.end() && row->second.secret)
            for (const auto user : w.users)
                ASSERT_EQ(channel_can_access(c, channel, user), w.sees(channel, user)) << "user " << user;
        for (const auto& asked : asked_sets)
            EXPECT_EQ(channel_get_sight_among(c, channel, asked), sight_among(w, channel, asked))
                << asked.size() << " asked";
        for (const auto limit : bounds_around(sight_edge(w, channel)))
            expect_sight_within(w, channel, limit, channel_get_sight_within(c, channel, limit));
    }
    auto rooms = w.rooms;
    rooms[absent] = 0;
    for (const auto& [room, channel] : rooms) {
        SCOPED_TRACE("room " + std::to_string(room));
        const auto in = channel == 0 ? absent : channel;
        for (const auto& asked : asked_sets)
            EXPECT_EQ(room_get_sight_among(c, room, asked), sight_among(w, in, asked)) << asked.size() << " asked";
        for (const auto limit : bounds_around(sight_edge(w, in)))
            expect_sight_within(w, in, limit, room_get_sight_within(c, room, limit));
    }
    auto roles = w.roles;
    roles[absent] = 0;
    for (const auto& [role, bits] : roles) {
        SCOPED_TRACE("role " + std::to_string(role));
        const auto holders = w.holders(role);
        for (const auto& asked : asked_sets)
            EXPECT_EQ(channel_get_role_holders_among(c, role, asked), both(holders, asked)) << asked.size() << " asked";
        for (const auto limit : bounds_around(holders.size())) {
            const auto read = channel_get_role_holders_within(c, role, limit);
            EXPECT_EQ(read.more, holders.size() > limit) << "within " << limit;
            if (!read.more)
                EXPECT_EQ(read.ids, holders) << "within " << limit;
        }
        const auto owners = w.owner_viewers(role);
        channel_viewers whole;
        EXPECT_TRUE(role_add_owner_viewers_within(c, role, no_bound, whole));
        EXPECT_EQ(whole, owners);
        for (const auto& asked : asked_sets) {
            channel_viewers among;
            role_add_owner_viewers_among(c, role, asked, among);
            channel_viewers expected;
            for (const auto& [channel, owner] : owners)
                if (asked.contains(*owner.begin()))
                    expected[channel] = owner;
            EXPECT_EQ(among, expected) << asked.size() << " asked";
        }
        // Past role 1, the holders are read first, within the bound, then the channels they own.
        auto limits = bounds_around(owners.size());
        if (role != 1)
            limits.merge(bounds_around(holders.size()));
        for (const auto limit : limits) {
            channel_viewers within;
            const bool complete = role_add_owner_viewers_within(c, role, limit, within);
            EXPECT_EQ(complete, owners.size() <= limit && (role == 1 || holders.size() <= limit))
                << "within " << limit;
            if (complete)
                EXPECT_EQ(within, owners) << "within " << limit;
        }
    }
}

class sight_asks_test : public ::testing::Test
{
protected:
    void TearDown() override { sql_set_pool(std::shared_ptr<sql_connection_pool>()); }

    // Runs `run` on a SQLite file that start-up made, then on MariaDB's temporary tables
    // (skipped, once SQLite has run, when the test script started no MariaDB server).
    void on_both_backends(const std::function<void(sql_connection*)>& run)
    {
        {
            SCOPED_TRACE("SQLite");
            test::temp_folder folder;
            auto pool = std::make_shared<sqlite_connection_pool>();
            pool->set_path(folder.path() / "tavrine_server.db");
            sql_set_pool(pool);
            sql_connection_proxy lease;
            sql_create_schema(lease.get(), false);
            run(lease.get());
        }
        sql_set_pool(std::shared_ptr<sql_connection_pool>());
        const auto maria = test::maria_test_pool();
        if (!maria)
            GTEST_SKIP() << "no MariaDB server: TAV_TEST_MARIADB_* are not set (SQLite ran)";
        SCOPED_TRACE("MariaDB");
        sql_set_pool(maria);
        sql_connection_proxy lease;
        test::make_maria_permission_tables(lease.get());
        run(lease.get());
        test::drop_maria_permission_tables(lease.get());
    }
};

// A world of a few users, roles and channels drawn at random: memberships, links, holdings
// (two linked roles of one user, a member who also holds one), owners with and without the
// secret-channel bit, role 1 holding it or not, public channels and rooms without a channel.
world random_world(std::mt19937& draw)
{
    const auto chance = [&](int percent) { return static_cast<int>(draw() % 100) < percent; };
    world w;
    const std::uint64_t users = 3 + draw() % 20;
    for (std::uint64_t user = 1; user <= users; ++user)
        w.users.insert(user);
    const auto any_user = [&] { return 1 + draw() % users; };
    const std::uint64_t last_role = 3 + draw() % 5;
    for (std::uint64_t role = 1; role <= last_role; ++role)
        w.roles[role] = chance(role == 1 ? 20 : 35) ? secret_bit | 1 : 1;
    for (std::uint64_t user = 1; user <= users; ++user)
        for (std::uint64_t role = 2; role <= last_role; ++role)
            if (chance(25))
                w.holdings.insert({user, role});
    const std::uint64_t channels = 1 + draw() % 8;
    for (std::uint64_t channel = 1; channel <= channels; ++channel) {
        w.channels[channel] = {any_user(), chance(80)};
        for (std::uint64_t user = 1; user <= users; ++user)
            if (chance(20))
                w.members.insert({channel, user});
        for (std::uint64_t role = 2; role <= last_role; ++role)
            if (chance(30))
                w.links.insert({channel, role});
        if (chance(70))
            w.rooms[channel] = channel;
    }
    w.rooms[100] = 0;
    return w;
}

TEST_F(sight_asks_test, random_worlds_answer_as_the_rule)
{
    on_both_backends([](sql_connection* c) {
        for (std::uint32_t seed = 1; seed <= 15; ++seed) {
            SCOPED_TRACE("seed " + std::to_string(seed));
            std::mt19937 draw(seed);
            const auto w = random_world(draw);
            w.insert(c);
            id_set some{absent};
            for (const auto user : w.users)
                if (draw() % 2 == 0)
                    some.insert(user);
            id_set every = w.users;
            every.insert(absent);
            check(w, c, {{}, some, every});
            clear(c);
            if (::testing::Test::HasFatalFailure())
                return;
        }
    });
}

// 600 users and a secret channel seen by two thirds of them, by each way the rule admits
// (members, holders of a linked role, the owner by the bit), a room in it, a role that all but
// every seventh user holds, and a secret channel owned by each user: every chunked ask asks
// 255, 256, 257 and 513 ids (one short of a chunk, one, one more, two and one more), with ids
// it must find on both sides of each cut and at the end.
TEST_F(sight_asks_test, chunk_edges)
{
    world w;
    w.roles[4] = 0;
    w.roles[5] = secret_bit;
    w.roles[6] = 0;
    for (std::uint64_t user = 1; user <= 600; ++user) {
        w.users.insert(user);
        if (user % 3 == 1)
            w.holdings.insert({user, 4});
        if (user % 5 == 0)
            w.holdings.insert({user, 5});
        if (user % 7 != 0)
            w.holdings.insert({user, 6});
        if (user % 3 == 2)
            w.members.insert({1000, user});
        w.channels[user] = {user, true};
    }
    // Owner 15 sees it by the bit alone: 15 is neither member nor holder of role 4.
    w.channels[1000] = {15, true};
    w.links.insert({1000, 4});
    w.rooms[1] = 1000;
    std::vector<id_set> asked_sets;
    for (const std::uint64_t size : {255, 256, 257, 513}) {
        id_set asked;
        for (std::uint64_t user = 1; user <= size; ++user)
            asked.insert(user);
        asked_sets.push_back(asked);
    }
    on_both_backends([&](sql_connection* c) {
        w.insert(c);
        ASSERT_EQ(w.sight(1000).size(), 401u);
        check(w, c, asked_sets, {1000, 2, 10});
    });
}

// The bounded reads at their edges, one case a row, in a small world:
// channel 20 (secret): owner 6, who sees it by role 12's bit, and members 2 and 3;
// channel 21 (secret): owner 5, also its member and the only holder of its linked roles 11 and 13;
// channel 22 (secret): owner 1 (no bit), member 2, linked role 10 held by 2, 4 and 5;
// channel 23 public; channel 24 (secret) owned by 6 alone; channel 25 (secret) owned by 1
// alone, who does not see it; rooms 30 in channel 20, 31 in channel 23, 32 in none.
TEST_F(sight_asks_test, bounded_reads_at_their_edges)
{
    world w;
    w.users = {1, 2, 3, 4, 5, 6};
    w.roles[10] = 0;
    w.roles[11] = 0;
    w.roles[12] = secret_bit;
    w.roles[13] = 0;
    w.holdings = {{2, 10}, {4, 10}, {5, 10}, {5, 11}, {5, 13}, {6, 12}};
    w.channels = {{20, {6, true}}, {21, {5, true}}, {22, {1, true}}, {23, {1, false}}, {24, {6, true}}, {25, {1, true}}};
    w.members = {{20, 2}, {20, 3}, {21, 5}, {22, 2}};
    w.links = {{21, 11}, {21, 13}, {22, 10}};
    w.rooms = {{30, 20}, {31, 23}, {32, 0}};
    constexpr auto channel = channel_get_sight_within;
    constexpr auto room = room_get_sight_within;
    const struct
    {
        const char* name;
        channel_sight_within (*read)(sql_connection*, std::uint64_t, std::size_t);
        std::uint64_t id;
        std::size_t limit;
        bool every_user;
        bool more;
        id_set ids;
    } sights[] = {
        {"owner and members exactly at the bound", channel, 20, 3, false, false, {2, 3, 6}},
        {"one past the bound", channel, 20, 2, false, true, {}},
        {"no bound at all", channel, 20, no_bound, false, false, {2, 3, 6}},
        {"one user, but two holder rows past the bound", channel, 21, 1, false, true, {}},
        {"one user in two holder rows within the bound", channel, 21, 2, false, false, {5}},
        {"each read within the bound, together past it", channel, 22, 3, false, true, {}},
        {"together at the bound", channel, 22, 4, false, false, {2, 4, 5}},
        {"a public channel at bound 0", channel, 23, 0, true, false, {}},
        {"a channel gone, at bound 0", channel, absent, 0, false, false, {}},
        {"the owner alone past bound 0", channel, 24, 0, false, true, {}},
        {"the owner alone at bound 1", channel, 24, 1, false, false, {6}},
        {"an owner without the bit is named but sees nothing", channel, 25, 1, false, false, {}},
        {"a room at its channel's bound", room, 30, 3, false, false, {2, 3, 6}},
        {"a room past its channel's bound", room, 30, 2, false, true, {}},
        {"a room of a public channel", room, 31, 0, true, false, {}},
        {"a room without a channel", room, 32, 5, false, false, {}},
        {"a room gone", room, absent, 5, false, false, {}},
    };
    const struct
    {
        const char* name;
        std::uint64_t role;
        std::size_t limit;
        bool more;
        id_set ids;
    } holders[] = {
        {"holders at the bound", 10, 3, false, {2, 4, 5}},
        {"holders past the bound", 10, 2, true, {}},
        {"holders past bound 0", 10, 0, true, {}},
        {"holders without a bound", 10, no_bound, false, {2, 4, 5}},
        {"a role gone, at bound 0", absent, 0, false, {}},
    };
    const struct
    {
        const char* name;
        std::uint64_t role;
        std::size_t limit;
        bool complete;
        channel_viewers viewers;
    } owners[] = {
        {"owner rows at the bound", 12, 2, true, {{20, {6}}, {24, {6}}}},
        {"owner rows past the bound", 12, 1, false, {}},
        {"role 1: every secret channel's owner, at the bound", 1, 5, true,
         {{20, {6}}, {21, {5}}, {22, {1}}, {24, {6}}, {25, {1}}}},
        {"role 1 past the bound", 1, 4, false, {}},
        {"role 1 without a bound", 1, no_bound, true, {{20, {6}}, {21, {5}}, {22, {1}}, {24, {6}}, {25, {1}}}},
        {"a role gone, at bound 0", absent, 0, true, {}},
    };
    on_both_backends([&](sql_connection* c) {
        w.insert(c);
        for (const auto& row : sights) {
            SCOPED_TRACE(row.name);
            const auto read = row.read(c, row.id, row.limit);
            EXPECT_EQ(read.every_user, row.every_user);
            EXPECT_EQ(read.seen.more, row.more);
            if (!row.more)
                EXPECT_EQ(read.seen.ids, row.ids);
        }
        for (const auto& row : holders) {
            SCOPED_TRACE(row.name);
            const auto read = channel_get_role_holders_within(c, row.role, row.limit);
            EXPECT_EQ(read.more, row.more);
            if (!row.more)
                EXPECT_EQ(read.ids, row.ids);
        }
        for (const auto& row : owners) {
            SCOPED_TRACE(row.name);
            channel_viewers read;
            EXPECT_EQ(role_add_owner_viewers_within(c, row.role, row.limit, read), row.complete);
            if (row.complete)
                EXPECT_EQ(read, row.viewers);
        }
    });
}

// A channel changed after a bounded read has read its flag and its rows, before it asks who of
// them sees it: made public, every user; gone, nobody; a member removed, its sight as it is now.
TEST_F(sight_asks_test, a_channel_changed_during_a_bounded_read)
{
    world w;
    w.users = {1, 2, 3};
    w.channels = {{20, {1, true}}};
    w.members = {{20, 2}, {20, 3}};
    const struct
    {
        const char* name;
        std::vector<const char*> change;
        bool every_user;
        id_set ids;
    } cases[] = {
        {"made public", {"UPDATE channel SET secret = 0 WHERE id = 20"}, true, {}},
        {"removed", {"DELETE FROM channel_user WHERE channel_id = 20", "DELETE FROM channel WHERE id = 20"}, false, {}},
        {"a member removed", {"DELETE FROM channel_user WHERE channel_id = 20 AND user_id = 3"}, false, {2}},
    };
    on_both_backends([&](sql_connection* c) {
        for (const auto& row : cases) {
            SCOPED_TRACE(row.name);
            w.insert(c);
            set_channel_audience_hook([&](std::uint64_t, const std::set<std::uint64_t>*) {
                for (const char* sql : row.change)
                    c->execute(sql);
            });
            const auto read = channel_get_sight_within(c, 20, 10);
            set_channel_audience_hook({});
            EXPECT_EQ(read.every_user, row.every_user);
            EXPECT_FALSE(read.seen.more);
            EXPECT_EQ(read.seen.ids, row.ids);
            clear(c);
        }
    });
}

// Ids at the signed edge and past it, asked beside users whose ids are near it: none wraps
// into another user.
TEST_F(sight_asks_test, ids_at_the_signed_edge_and_past_it)
{
    world w;
    constexpr std::uint64_t top = 9223372036854775807u;
    w.roles[4] = 0;
    for (const std::uint64_t user : {std::uint64_t{1}, std::uint64_t{2}, top - 1, top})
        w.users.insert(user);
    w.holdings.insert({top, 4});
    w.holdings.insert({1, 4});
    w.members.insert({10, top - 1});
    w.channels[10] = {2, true};
    w.links.insert({10, 4});
    w.rooms[1] = 10;
    std::vector<id_set> asked_sets{{0, 1, 2, top - 1, top, top + 1, top + 2, ~0ull},
                                   {top + 1, ~0ull, ~0ull - 1},
                                   {0}};
    on_both_backends([&](sql_connection* c) {
        w.insert(c);
        check(w, c, asked_sets, {10});
        clear(c);
    });
}

} // namespace
} // namespace tav
