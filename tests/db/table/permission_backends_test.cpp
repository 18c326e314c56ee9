// Every statement that decides rights, sight or an audience, and the user listings with their
// roles, run once over one world on SQLite (the schema start-up makes) and on MariaDB (the same
// tables, as temporary ones, so that test programs sharing the database never meet): both
// backends must give the same answers. The world is the table fixture's, plus a second role
// linked to the secret channel 3 that bob holds beside User, also linked there: two rows for
// one membership test, which a scalar subquery would refuse on MariaDB. It ranks above User,
// so that bob's top role is not the first of his rows, and ties with two roles more of his.
// Only connection forms are run: a pooled fallback would lease a connection that cannot see
// the temporary tables.
#include "db/mariadb/maria_test_server.h"
#include "db/sqlite/sqlite_connection_pool.h"
#include "db/table/sql_util_component.h"
#include "db/table/channel_access_table.h"
#include "db/table/fcm_token_table.h"
#include "db/table/role_table.h"
#include "db/table/room_table.h"
#include "db/table/user_permission_table.h"
#include "db/table/user_with_roles_table.h"
#include "message/channel_data.h"
#include "message/role_data.h"
#include "message/user/user_data.h"

#include "maria_permission_tables.h"
#include "table_fixture.h"

#include <algorithm>
#include <cstdio>
#include <limits>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace tav {
namespace {

// Beside the fixture's world on both backends.
constexpr const char* extra_sql[] = {
    "INSERT INTO role(id, created, name, permissions, rank) VALUES (5, 1, 'Second', 0, 3)",
    "INSERT INTO channel_role(channel_id, role_id, created) VALUES (3, 5, 1)",
    "INSERT INTO user_role(user_id, role_id, created) VALUES (4, 5, 1)",
    // Two more roles of Second's rank, named before it: a tie that the listings must order, and
    // the top role must break, alike on both backends.
    "INSERT INTO role(id, created, name, permissions, rank) VALUES (6, 1, 'Peer', 0, 3), (7, 1, 'Alike', 0, 3)",
    "INSERT INTO user_role(user_id, role_id, created) VALUES (4, 7, 1), (4, 6, 1)",
    "INSERT INTO room(id, channel_id, owner_id, created, name, type) VALUES (1, 1, 1, 1, 'r1', 1), (2, 2, 1, 1, "
    "'r2', 1), (3, 3, 1, 1, 'r3', 1), (4, 4, 2, 1, 'r4', 1), (5, 5, 3, 1, 'r5', 1)",
    "INSERT INTO fcm_token(id, user_id, created, modified, platform, token) VALUES (1, 1, 1, 1, 1, 't1'), (2, 2, 1, "
    "1, 2, 't2'), (3, 4, 1, 1, 1, 't4')",
};

constexpr std::uint64_t users[] = {1, 2, 3, 4, 99};
constexpr std::uint64_t channels[] = {1, 2, 3, 4, 5, 6};
// Room r lies in channel r; room 6 does not exist.
constexpr std::uint64_t rooms[] = {1, 2, 3, 4, 5, 6};

// One statement at a time: a MariaDB connection runs no script.
void run_world(sql_connection* connection)
{
    const std::string world = test::world_sql;
    for (std::size_t start = 0, end; (end = world.find(';', start)) != std::string::npos; start = end + 1)
        connection->execute(world.substr(start, end - start));
    for (const char* sql : extra_sql)
        connection->execute(sql);
}

std::string joined(const std::set<std::uint64_t>& ids)
{
    std::string text;
    for (const auto id : ids)
        text += std::to_string(id) + ",";
    return text;
}

std::string joined(const std::map<std::uint64_t, std::set<std::uint64_t>>& viewers)
{
    std::string text;
    for (const auto& [channel, ids] : viewers)
        text += std::to_string(channel) + ":" + joined(ids) + " ";
    return text;
}

std::string joined(const bounded_ids& read)
{
    return read.more ? "more" : joined(read.ids);
}

std::string joined(const channel_sight_within& read)
{
    return read.every_user ? "every user" : joined(read.seen);
}

// Every answer, each line naming its statement and arguments.
std::vector<std::string> answers(sql_connection* c)
{
    std::vector<std::string> log;
    const auto note = [&](const std::string& what, const std::string& answer) { log.push_back(what + " = " + answer); };
    for (const auto channel : channels) {
        const std::string ch = std::to_string(channel);
        note("channel_role_has_permission " + ch, std::to_string(channel_role_has_permission(c, channel, 128)));
        note("channel_get_permissions " + ch, std::to_string(channel_get_permissions(c, channel).get()));
        for (const std::size_t limit : {0, 1, 2, 10})
            note("channel_get_sight_within " + ch + " " + std::to_string(limit),
                 joined(channel_get_sight_within(c, channel, limit)));
        const auto among = channel_get_sight_among(c, channel, {1, 2, 3, 4, 5, 6});
        note("channel_get_sight_among " + ch, among ? joined(*among) : "every user");
        note("channel_get_role_holders_among " + ch, joined(channel_get_role_holders_among(c, 3, {1, 2, 3, 4, 5, 6})));
        for (const auto user : users) {
            const std::string at = ch + " " + std::to_string(user);
            note("channel_is_owner " + at, std::to_string(channel_is_owner(c, channel, user)));
            note("channel_can_access " + at, std::to_string(channel_can_access(c, channel, user)));
            note("channel_secret_has_permission " + at, std::to_string(channel_secret_has_permission(c, channel, user)));
            note("channel_has_permission " + at, std::to_string(channel_has_permission(c, channel, user)));
            note("channel_public_has_permission " + at, std::to_string(channel_public_has_permission(c, channel, user)));
        }
    }
    for (const auto room : rooms) {
        const std::string r = std::to_string(room);
        note("room_get_sight_within " + r, joined(room_get_sight_within(c, room, 10)));
        const auto among = room_get_sight_among(c, room, {1, 2, 3, 4, 5, 6});
        note("room_get_sight_among " + r, among ? joined(*among) : "every user");
        // Through its own channel and through channel 1.
        for (const auto channel : {room, std::uint64_t{1}}) {
            const std::string through = r + " " + std::to_string(channel);
            note("room_in_other_channel " + through, std::to_string(room_in_other_channel(c, room, channel)));
            for (const auto user : users) {
                const std::string at = through + " " + std::to_string(user);
                note("room_can_access " + at, std::to_string(room_can_access(c, room, channel, user)));
                note("room_has_permission " + at, std::to_string(room_has_permission(c, room, channel, user)));
            }
        }
        for (const bool secret : {false, true}) {
            std::vector<std::string> tokens;
            const auto found = secret ? fcm_token_get_secret_room_tokens(c, room, room, 99)
                                      : fcm_token_get_room_tokens(c, room, room, 99);
            for (const auto& token : found)
                tokens.push_back(token.token + "/" + std::to_string(token.user_id));
            std::sort(tokens.begin(), tokens.end());
            std::string text;
            for (const auto& token : tokens)
                text += token + ",";
            note(std::string(secret ? "fcm_token_get_secret_room_tokens " : "fcm_token_get_room_tokens ") + r, text);
        }
    }
    for (const auto user : users) {
        const std::string u = std::to_string(user);
        note("user_get_channel_ids " + u, joined(user_get_channel_ids(c, user)));
        note("channel_get_hidden_ids " + u, joined(channel_get_hidden_ids(c, user)));
        for (const std::uint64_t role : {2, 3, 4, 5})
            note("channel_get_role_sight_ids " + u + " " + std::to_string(role),
                 joined(channel_get_role_sight_ids(c, user, role)));
        std::set<std::uint64_t> seen, muted;
        for (const auto& channel : user_get_channels(c, user)) {
            seen.insert(channel->id);
            if ((channel->bits.load() & channel_data::bit_muted) != 0)
                muted.insert(channel->id);
        }
        note("user_get_channels " + u, joined(seen) + " muted " + joined(muted));
        std::set<std::uint64_t> held;
        for (const auto& role : user_get_roles(c, user, 2))
            held.insert(role->id);
        note("user_get_roles " + u, joined(held));
    }
    // Users whose own roles answer, so that no fallback leases a second connection.
    for (const auto& [user, mask] : {std::pair<std::uint64_t, std::uint64_t>{1, 128}, {2, 128}, {4, 1}}) {
        const std::string at = std::to_string(user) + " " + std::to_string(mask);
        note("user_has_permission " + at, std::to_string(user_has_permission(c, user, mask)));
    }
    for (const std::uint64_t user : {1, 2, 4})
        note("user_get_permissions " + std::to_string(user), std::to_string(user_get_permissions(c, user).get()));
    note("role_get_default_permissions", std::to_string(role_get_default_permissions(c).get()));
    for (const std::uint64_t role : {1, 2, 3, 4, 5}) {
        const std::string ro = std::to_string(role);
        channel_viewers owners;
        EXPECT_TRUE(role_add_owner_viewers_within(c, role, std::numeric_limits<std::size_t>::max(), owners));
        note("role_get_secret_channel_ids " + ro, joined(role_get_secret_channel_ids(c, role)));
        note("role_add_owner_viewers_within " + ro, joined(owners));
        for (const std::size_t limit : {0, 1, 10}) {
            const std::string at = ro + " " + std::to_string(limit);
            note("channel_get_role_holders_within " + at, joined(channel_get_role_holders_within(c, role, limit)));
            channel_viewers within;
            const bool whole = role_add_owner_viewers_within(c, role, limit, within);
            note("role_add_owner_viewers_within " + at, whole ? joined(within) : "more");
        }
        channel_viewers among;
        role_add_owner_viewers_among(c, role, {2, 3, 4}, among);
        note("role_add_owner_viewers_among " + ro, joined(among));
    }
    // The user listings with their roles, the top role alone or every role, as seen by
    // nobody in particular and by Bob, who alone may see his hidden role.
    const auto with_roles = [](const std::shared_ptr<user_data>& user) {
        if (!user)
            return std::string{"none"};
        std::string text = std::to_string(user->id) + ":";
        for (const auto& role : user->roles)
            text += std::to_string(role->id) + "/" + std::to_string(role->rank) + ",";
        return text;
    };
    const auto listed = [&](const std::vector<std::shared_ptr<user_data>>& found) {
        std::string text;
        for (const auto& user : found)
            text += with_roles(user) + " ";
        return text;
    };
    for (const bool all_roles : {false, true}) {
        const std::string a = all_roles ? " all" : "";
        for (const auto user : users) {
            const std::string u = std::to_string(user) + a;
            const std::string hash(1, static_cast<char>(0xa0 + user));
            note("user_get_with_top_role " + u, with_roles(user_get_with_top_role(c, user, all_roles)));
            note("user_get_with_top_role by 2 " + u, with_roles(user_get_with_top_role(c, user, 2, all_roles)));
            note("user_get_with_roles by 2 " + u, with_roles(user_get_with_roles(c, user, 2, all_roles)));
            note("user_get_by_hash_with_top_role " + u,
                 with_roles(user_get_by_hash_with_top_role(c, hash, all_roles)));
            note("user_get_by_hash_with_roles by 2 " + u,
                 with_roles(user_get_by_hash_with_roles(c, hash, 2, all_roles)));
        }
        note("user_get_page_with_top_role" + a, listed(user_get_page_with_top_role(c, 0, all_roles)));
        note("user_get_page_with_top_role by 2" + a, listed(user_get_page_with_top_role(c, 0, 2, all_roles)));
        note("user_get_page_with_roles by 2" + a, listed(user_get_page_with_roles(c, 0, 2, all_roles)));
        note("user_get_all_with_top_role" + a, listed(user_get_all_with_top_role(c, all_roles)));
        note("user_get_all_with_top_role by 2" + a, listed(user_get_all_with_top_role(c, 2, all_roles)));
        note("user_get_all_with_roles by 2" + a, listed(user_get_all_with_roles(c, 2, all_roles)));
        note("user_search_with_top_role" + a, listed(user_search_with_top_role(c, "b", all_roles)));
        note("user_search_with_top_role by 2" + a, listed(user_search_with_top_role(c, "b", 2, all_roles)));
        note("user_search_with_roles by 2" + a, listed(user_search_with_roles(c, "b", 2, all_roles)));
    }
    return log;
}

// The same answers on a SQLite file that start-up made, holding the world and `more`.
std::vector<std::string> sqlite_answers(std::vector<std::string> (*ask)(sql_connection*) = answers,
                                        const std::vector<std::string>& more = {})
{
    test::temp_folder folder;
    auto pool = std::make_shared<sqlite_connection_pool>();
    pool->set_path(folder.path() / "tavrine_server.db");
    const std::shared_ptr<sql_connection_pool> installed = sql_get_pool();
    sql_set_pool(pool);
    std::vector<std::string> log;
    {
        sql_connection_proxy lease;
        sql_create_schema(lease.get(), false);
        run_world(lease.get());
        for (const auto& sql : more)
            lease->execute(sql);
        log = ask(lease.get());
    }
    sql_set_pool(installed);
    return log;
}

class permission_backends_test : public test::maria_test
{
protected:
    void SetUp() override
    {
        maria_test::SetUp();
        if (!pool)
            return;
        test::make_maria_permission_tables(connection);
        run_world(connection);
    }

    void TearDown() override
    {
        if (pool)
            test::drop_maria_permission_tables(connection);
        maria_test::TearDown();
    }
};

TEST_F(permission_backends_test, mariadb_answers_as_sqlite)
{
    const auto expected = sqlite_answers();
    // Not two empty worlds: bob sees the secret channel 3 through either of his two roles.
    ASSERT_NE(std::find(expected.begin(), expected.end(), "channel_can_access 3 4 = 1"), expected.end());
    ASSERT_NE(std::find(expected.begin(), expected.end(), "channel_get_sight_within 3 10 = 1,4,"), expected.end());

    const auto got = answers(connection);
    ASSERT_EQ(got.size(), expected.size());
    for (std::size_t i = 0; i < got.size(); ++i)
        EXPECT_EQ(got[i], expected[i]);
}

// Beside the world: dave holds two roles without a rank, the lower id first (a bare column
// beside MIN would give the last); erin holds a visible and, last, a hidden role without a rank
// (the hidden one left her with none); eight users are tied on every key of the top order
// (role User, one modification time, names alike but for case), so only their id orders them.
std::vector<std::string> rankless_and_tied_sql()
{
    const auto user = [](int id, const char* name, const char* modified) {
        char row[200];
        std::snprintf(row, sizeof row, "(%d, 1, 0, 1, %s, x'%02x', x'%02x', x'%02x', 'Hz%d', x'%02x', '%s')", id,
                      modified, 0x10 + id, 0x30 + id, 0x50 + id, id, 0x70 + id, name);
        return std::string(row);
    };
    std::string users = "INSERT INTO user(id, active, avatar, created, modified, dilithium_public_key, "
                        "ed25519_public_key, hash, hash_base58, kyber_public_key, name) VALUES " +
                        user(5, "dave", "NULL") + ", " + user(6, "erin", "NULL");
    std::string tied = "INSERT INTO user_role(user_id, role_id, created) VALUES ";
    const char* names[] = {"tie", "Tie", "TIE", "tie", "tIe", "tie", "Tie", "tiE"};
    for (int id = 10; id < 18; ++id) {
        users += ", " + user(id, names[id - 10], "7");
        tied += (id == 10 ? "(" : ", (") + std::to_string(id) + ", 3, 1)";
    }
    return {"INSERT INTO role(id, created, name, permissions, rank, visible) VALUES (8, 1, 'Loose', 0, NULL, 1), "
            "(9, 1, 'Slack', 0, NULL, 1), (10, 1, 'Veiled', 0, NULL, 0)",
            users, "INSERT INTO user_role(user_id, role_id, created) VALUES (5, 8, 1), (5, 9, 1), (6, 8, 1), (6, 10, 1)",
            tied};
}

// The users that rankless_and_tied_sql adds, as "id:top role".
std::string added(const std::vector<std::shared_ptr<user_data>>& found)
{
    std::string text;
    for (const auto& user : found)
        if (user->id >= 5)
            text += std::to_string(user->id) + ":" + (user->roles.empty() ? "" : std::to_string(user->roles[0]->id)) +
                    " ";
    return text;
}

std::string added(const std::shared_ptr<user_data>& user)
{
    return user ? added(std::vector{user}) : "none";
}

struct listing_case
{
    const char* what;
    std::string (*ask)(sql_connection*);
    const char* expected;
};

constexpr const char* tied_then_rankless = "10:3 11:3 12:3 13:3 14:3 15:3 16:3 17:3 5:8 6:8 ";
constexpr const char* tied = "10:3 11:3 12:3 13:3 14:3 15:3 16:3 17:3 ";

const listing_case listing_cases[] = {
    {"dave", [](sql_connection* c) { return added(user_get_with_top_role(c, 5, false)); }, "5:8 "},
    {"dave all", [](sql_connection* c) { return added(user_get_with_top_role(c, 5, true)); }, "5:8 "},
    {"erin", [](sql_connection* c) { return added(user_get_with_top_role(c, 6, false)); }, "6:8 "},
    {"erin all", [](sql_connection* c) { return added(user_get_with_top_role(c, 6, true)); }, "6:8 "},
    {"erin by hash to herself", [](sql_connection* c) { return added(user_get_by_hash_with_top_role(c, "\x56", 6, false)); },
     "6:8 "},
    {"page", [](sql_connection* c) { return added(user_get_page_with_top_role(c, 0, false)); }, tied_then_rankless},
    {"page to erin all", [](sql_connection* c) { return added(user_get_page_with_top_role(c, 0, 6, true)); },
     tied_then_rankless},
    {"all", [](sql_connection* c) { return added(user_get_all_with_top_role(c, false)); }, tied_then_rankless},
    {"all to erin", [](sql_connection* c) { return added(user_get_all_with_top_role(c, 6, false)); },
     tied_then_rankless},
    {"all all", [](sql_connection* c) { return added(user_get_all_with_top_role(c, true)); }, tied_then_rankless},
    {"search", [](sql_connection* c) { return added(user_search_with_top_role(c, "ie", false)); }, tied},
    {"search to erin all", [](sql_connection* c) { return added(user_search_with_top_role(c, "ie", 6, true)); }, tied},
};

std::vector<std::string> listing_answers(sql_connection* c)
{
    std::vector<std::string> log;
    for (const auto& row : listing_cases)
        log.push_back(row.ask(c));
    return log;
}

// Each backend gives each listing its expected answer, not merely the other's.
TEST_F(permission_backends_test, rankless_and_tied_users_are_listed_alike)
{
    const auto sqlite = sqlite_answers(listing_answers, rankless_and_tied_sql());
    for (const auto& sql : rankless_and_tied_sql())
        connection->execute(sql);
    const auto maria = listing_answers(connection);
    for (std::size_t i = 0; i < std::size(listing_cases); ++i) {
        EXPECT_EQ(sqlite[i], listing_cases[i].expected) << "SQLite, " << listing_cases[i].what;
        EXPECT_EQ(maria[i], listing_cases[i].expected) << "MariaDB, " << listing_cases[i].what;
    }
}

} // namespace
} // namespace tav
