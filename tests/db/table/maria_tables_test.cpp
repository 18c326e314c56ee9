// Statements of the tables run on MariaDB with real tables: each test gets a database of its
// own (dropped afterwards), holding the tables the statements read in MariaDB's form with
// their foreign keys, so that InnoDB cascades them as SQLite does. Covered: the removals of a
// folder, a room and a channel whose folders nest deeper than InnoDB follows a cascade (15
// steps), with the digests read before them, and the weight reads of the channel tree and the
// notes, whose answers must equal SQLite's for the same totals.
#include "core/hex.h"
#include "core/paths_component.h"
#include "core/shared_entity.h"
#include "core/temp_folder.h"
#include "crypto/random.h"
#include "db/mariadb/maria_test_server.h"
#include "db/sql_connection.h"
#include "db/sql_connection_pool.h"
#include "db/sql_connection_proxy.h"
#include "db/sql_factory.h"
#include "db/sql_query.h"
#include "db/table/channel_table.h"
#include "db/table/config_component.h"
#include "db/table/fcm_token_table.h"
#include "db/table/note_table.h"
#include "db/table/room_file_table.h"
#include "db/table/room_table.h"
#include "db/table/sql_util_component.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace tav {
namespace {

// The schema's tables that the statements below read or cascade through, as MariaDB holds
// them; the weight tables without their triggers, which exist for SQLite only.
constexpr const char* maria_tables[] = {
    "CREATE TABLE user (id BIGINT PRIMARY KEY AUTO_INCREMENT, created BIGINT NOT NULL, name VARCHAR(64))",
    "CREATE TABLE channel (id BIGINT PRIMARY KEY AUTO_INCREMENT, owner_id BIGINT NOT NULL, room_id BIGINT, "
    "category TEXT, created BIGINT NOT NULL, description TEXT, glyph TEXT, image_hash VARBINARY(64), name "
    "VARCHAR(255) NOT NULL, nonce BIGINT, FOREIGN KEY(owner_id) REFERENCES user(id) ON DELETE CASCADE)",
    "CREATE TABLE room (id BIGINT PRIMARY KEY AUTO_INCREMENT, channel_id BIGINT, owner_id BIGINT NOT NULL, category "
    "TEXT, created BIGINT NOT NULL, description TEXT, glyph TEXT, image_hash VARBINARY(64), name VARCHAR(255) NOT "
    "NULL, nonce BIGINT, FOREIGN KEY(channel_id) REFERENCES channel(id) ON DELETE CASCADE, FOREIGN KEY(owner_id) "
    "REFERENCES user(id) ON DELETE CASCADE)",
    "CREATE TABLE room_folder (id BIGINT PRIMARY KEY AUTO_INCREMENT, folder_id BIGINT, owner_id BIGINT, room_id "
    "BIGINT NOT NULL, created BIGINT NOT NULL, image_hash VARBINARY(64), name VARCHAR(255) NOT NULL, nonce BIGINT, "
    "UNIQUE(nonce, owner_id, room_id, folder_id), FOREIGN KEY(folder_id) REFERENCES room_folder(id) ON DELETE "
    "CASCADE, FOREIGN KEY(owner_id) REFERENCES user(id) ON DELETE CASCADE, FOREIGN KEY(room_id) REFERENCES room(id) "
    "ON DELETE CASCADE)",
    "CREATE TABLE room_file (id BIGINT PRIMARY KEY AUTO_INCREMENT, folder_id BIGINT, owner_id BIGINT, room_id BIGINT "
    "NOT NULL, created BIGINT NOT NULL, hash VARBINARY(64), image_hash VARBINARY(64), name VARCHAR(255) NOT NULL, "
    "nonce BIGINT, UNIQUE(nonce, owner_id, room_id, folder_id), FOREIGN KEY(folder_id) REFERENCES room_folder(id) "
    "ON DELETE CASCADE, FOREIGN KEY(owner_id) REFERENCES user(id) ON DELETE CASCADE, FOREIGN KEY(room_id) "
    "REFERENCES room(id) ON DELETE CASCADE)",
    "CREATE TABLE room_text_file (id BIGINT PRIMARY KEY AUTO_INCREMENT, owner_id BIGINT NOT NULL, room_id BIGINT "
    "NOT NULL, text_id BIGINT NOT NULL, created BIGINT NOT NULL, hash VARBINARY(64), image_hash VARBINARY(64), name "
    "VARCHAR(255) NOT NULL, FOREIGN KEY(room_id) REFERENCES room(id) ON DELETE CASCADE)",
    "CREATE TABLE channel_tree_weight (channel_id BIGINT PRIMARY KEY, channels BIGINT NOT NULL DEFAULT 0, "
    "channel_bytes BIGINT NOT NULL DEFAULT 0, rooms BIGINT NOT NULL DEFAULT 0, room_bytes BIGINT NOT NULL DEFAULT 0)",
    "CREATE TABLE note_weight (owner_id BIGINT PRIMARY KEY, notes BIGINT NOT NULL DEFAULT 0, note_bytes BIGINT NOT "
    "NULL DEFAULT 0, files BIGINT NOT NULL DEFAULT 0, file_bytes BIGINT NOT NULL DEFAULT 0)",
    "CREATE TABLE fcm_token (id BIGINT PRIMARY KEY AUTO_INCREMENT, user_id BIGINT NOT NULL, created BIGINT NOT NULL, "
    "device_id BIGINT NOT NULL DEFAULT 0, modified BIGINT NOT NULL, platform INT, token VARCHAR(255) NOT NULL, "
    "UNIQUE(token, user_id))",
};

class maria_tables_test : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const auto shared = test::maria_test_pool();
        if (!shared)
            GTEST_SKIP() << "no MariaDB server: TAV_TEST_MARIADB_* are not set";
        database = shared->database + "_" + to_hex(random_bytes(6));
        sql_set_pool(shared);
        {
            sql_connection_proxy lease;
            lease->execute("CREATE DATABASE " + database);
        }
        auto own = test::maria_test_pool();
        own->database = database;
        sql_set_pool(own);
        lease.emplace();
        db = lease->get();
        for (const char* table : maria_tables)
            db->execute(table);
    }

    void TearDown() override
    {
        if (database.empty())
            return;
        lease.reset();
        {
            sql_connection_proxy cleanup;
            cleanup->try_execute("DROP DATABASE IF EXISTS " + database);
        }
        sql_set_pool(std::shared_ptr<sql_connection_pool>());
    }

    std::vector<std::string> column(const std::string& sql)
    {
        const auto query = sql_prepare_query(db, sql);
        query->run();
        std::vector<std::string> values;
        while (query->next())
            values.push_back(query->is_null(0) ? "NULL" : query->get_string(0));
        return values;
    }

    std::string database;
    std::optional<sql_connection_proxy> lease;
    sql_connection* db = nullptr;
};

// Folder n of a chain lies under n - 1 (the chain's first at the top of its room) and holds
// file n; folder n's picture is "i<n>", file n's content "f<n>" and its preview "p<n>". Room
// 1 holds chain 1 to 40 and top folder 41 with its file; room 2, in the same channel, chain
// 101 to 140; room 3, in channel 2, chain 201 to 220.
constexpr int chain_depth = 40;

void make_world(sql_connection* db)
{
    db->execute("INSERT INTO user(id, created, name) VALUES (1, 1, 'alice')");
    db->execute("INSERT INTO channel(id, owner_id, created, name) VALUES (1, 1, 1, 'one'), (2, 1, 1, 'two')");
    db->execute("INSERT INTO room(id, channel_id, owner_id, created, name, image_hash) VALUES (1, 1, 1, 1, 'a', 'r1'), "
                "(2, 1, 1, 1, 'b', NULL), (3, 2, 1, 1, 'c', NULL)");
    const auto chain = [&](int room, int first, int last) {
        const std::string from = std::to_string(first);
        db->execute("INSERT INTO room_folder(id, folder_id, owner_id, room_id, created, name, nonce, image_hash) WITH "
                    "RECURSIVE n(i) AS (SELECT " + from + " UNION ALL SELECT i + 1 FROM n WHERE i < " +
                    std::to_string(last) + ") SELECT i, CASE WHEN i = " + from + " THEN NULL ELSE i - 1 END, 1, " +
                    std::to_string(room) + ", 1, CONCAT('folder ', i), 7, CONCAT('i', i) FROM n");
    };
    chain(1, 1, chain_depth);
    db->execute("INSERT INTO room_folder(id, owner_id, room_id, created, name, nonce, image_hash) VALUES (41, 1, 1, 1, "
                "'beside', 8, 'i41')");
    chain(2, 101, 100 + chain_depth);
    chain(3, 201, 220);
    db->execute("INSERT INTO room_file(id, folder_id, owner_id, room_id, created, hash, image_hash, name, nonce) "
                "SELECT id, id, 1, room_id, 1, CONCAT('f', id), CONCAT('p', id), CONCAT('file ', id), 7 FROM "
                "room_folder");
    db->execute("INSERT INTO room_text_file(owner_id, room_id, text_id, created, hash, name) VALUES (1, 1, 1, 1, "
                "'t1', 'attached')");
}

// The digests of a chain's folders and files from `first` to `last`.
std::set<std::string> chain_digests(int first, int last)
{
    std::set<std::string> digests;
    for (int i = first; i <= last; ++i)
        for (const char* kind : {"i", "f", "p"})
            digests.insert(kind + std::to_string(i));
    return digests;
}

std::set<std::string> joined(std::set<std::string> a, const std::set<std::string>& b)
{
    a.insert(b.begin(), b.end());
    return a;
}

std::set<std::string> ids(int first, int last)
{
    std::set<std::string> result;
    for (int i = first; i <= last; ++i)
        result.insert(std::to_string(i));
    return result;
}

// A push token registered again keeps the newer of two registrations whichever is written last,
// and a device's bound trims the oldest registration, as on SQLite.
TEST_F(maria_tables_test, a_registration_written_late_never_outranks_one_answered_after_it)
{
    const auto kept = [&] {
        std::string rows;
        for (const auto& row : column("SELECT CONCAT(token, ':', device_id, ':', platform, ':', modified) FROM fcm_token "
                                      "ORDER BY token"))
            rows += row + " ";
        return rows;
    };
    const struct
    {
        const char* name;
        std::function<void()> steps;
        std::string kept;
    } cases[] = {
        {"one token registered again, the earlier registration written last",
         [&] {
             fcm_token_upsert(db, "t", 1, 2, 2, 20);
             fcm_token_upsert(db, "t", 1, 1, 1, 10);
         },
         "t:2:2:20 "},
        {"a device's third token, registered before its two others",
         [&] {
             fcm_token_upsert(db, "a", 1, 1, 1, 20);
             fcm_token_upsert(db, "b", 1, 1, 1, 21);
             fcm_token_upsert(db, "c", 1, 1, 1, 10);
         },
         "a:1:1:20 b:1:1:21 "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        db->execute("DELETE FROM fcm_token");
        c.steps();
        EXPECT_EQ(kept(), c.kept);
    }
}

TEST_F(maria_tables_test, folders_nested_past_the_cascade_depth_go_with_their_folder_room_or_channel)
{
    struct removal
    {
        const char* name;
        // The digests the removal reads beforehand, and the removal.
        std::function<std::vector<std::string>(sql_connection*)> digests;
        std::function<std::uint64_t(sql_connection*)> remove;
        std::set<std::string> digests_read;
        // The folders left.
        std::set<std::string> folders_left;
    };
    const auto others = joined(joined(ids(41, 41), ids(101, 100 + chain_depth)), ids(201, 220));
    const removal removals[] = {
        {"a folder whose chain goes 40 deep", [](auto* c) { return room_folder_tree_digests(c, 1, 1); },
         [](auto* c) { return room_folder_remove(c, 1, 1); }, chain_digests(1, chain_depth), others},
        {"an inner folder of that chain", [](auto* c) { return room_folder_tree_digests(c, 10, 1); },
         [](auto* c) { return room_folder_remove(c, 10, 1); }, chain_digests(10, chain_depth),
         joined(others, ids(1, 9))},
        {"a folder named with another room", [](auto* c) { return room_folder_tree_digests(c, 1, 2); },
         [](auto* c) { return room_folder_remove(c, 1, 2); }, {}, joined(others, ids(1, chain_depth))},
        {"the room", [](auto* c) { return room_digests(c, 1); }, [](auto* c) { return room_remove(c, 1); },
         joined(chain_digests(1, 41), {"r1", "t1"}),
         joined(ids(101, 100 + chain_depth), ids(201, 220))},
        {"the channel", [](auto* c) { return channel_rooms_digests(c, 1); },
         [](auto* c) { return static_cast<std::uint64_t>(channel_remove(c, 1)); },
         joined(joined(chain_digests(1, 41), chain_digests(101, 100 + chain_depth)), {"r1", "t1"}), ids(201, 220)},
    };
    for (const auto& r : removals) {
        SCOPED_TRACE(r.name);
        // A user's removal would cascade through the chains past InnoDB's depth.
        db->execute("SET FOREIGN_KEY_CHECKS = 0");
        for (const char* table : {"room_text_file", "room_file", "room_folder", "room", "channel", "user"})
            db->execute(std::string{"DELETE FROM "} + table);
        db->execute("SET FOREIGN_KEY_CHECKS = 1");
        make_world(db);
        try {
            const auto read = r.digests(db);
            EXPECT_EQ(std::set<std::string>(read.begin(), read.end()), r.digests_read);
            EXPECT_EQ(r.remove(db), r.digests_read.empty() ? 0u : 1u);
        } catch (const std::exception& e) {
            ADD_FAILURE() << e.what();
            continue;
        }
        const auto folders = column("SELECT id FROM room_folder");
        EXPECT_EQ(std::set<std::string>(folders.begin(), folders.end()), r.folders_left);
        EXPECT_EQ(column("SELECT COUNT(*) FROM room_file WHERE folder_id IS NULL OR folder_id NOT IN (SELECT id FROM "
                         "room_folder)"),
                  std::vector<std::string>{"0"})
            << "a file outlived its folder";
        EXPECT_EQ(column("SELECT COUNT(*) FROM room_file"), std::vector<std::string>{std::to_string(folders.size())});
        // The walk up a chain reads it whole, and no further than asked.
        const auto walked = room_folder_walk_up(db, 220, 201, 64);
        EXPECT_EQ(walked.length, 20u);
        EXPECT_TRUE(walked.holds);
        EXPECT_EQ(room_folder_walk_up(db, 220, 201, 5).length, 5u);
        if (!r.folders_left.contains("10") && r.folders_left.contains("9"))
            EXPECT_EQ(room_folder_walk_up(db, 9, 0, 64).length, 9u);
    }
}

// The totals the weight tables hold, read on either backend: the same answers.
struct weight_answers
{
    std::vector<std::uint64_t> values;
    std::vector<std::string> refused;
};

constexpr const char* weight_rows[] = {
    "INSERT INTO channel_tree_weight(channel_id, channels, channel_bytes, rooms, room_bytes) VALUES (0, 3, 100, 5, "
    "200), (7, 1, 30, 2, 50), (8, 1, 0, 0, 0), (9, 1, 10, -1, 0)",
    "INSERT INTO note_weight(owner_id, notes, note_bytes, files, file_bytes) VALUES (1, 2, 40, 3, 300), (2, 0, 0, 0, "
    "0), (3, 1, -5, 0, 0)",
};

weight_answers weigh_all(sql_connection* c)
{
    weight_answers answers;
    const auto attempt = [&](const std::string& what, const std::function<void()>& read) {
        try {
            read();
        } catch (const std::exception&) {
            answers.refused.push_back(what);
        }
    };
    for (const std::uint64_t channel : {0, 7, 8, 9, 10}) {
        attempt("channel " + std::to_string(channel), [&] {
            const auto weight = channel_tree_weigh(c, channel);
            answers.values.push_back(weight.whole);
            answers.values.push_back(weight.channel);
        });
    }
    for (const std::uint64_t owner : {1, 2, 3, 4})
        attempt("owner " + std::to_string(owner), [&] { answers.values.push_back(note_weigh(c, owner)); });
    return answers;
}

TEST_F(maria_tables_test, weight_reads_answer_as_on_sqlite)
{
    for (const char* rows : weight_rows)
        db->execute(rows);
    const auto maria = weigh_all(db);

    // The same rows in a file made by the server's start-up, its totals replaced.
    lease.reset();
    auto shared = sql_get_pool();
    test::temp_folder folder;
    auto owner = std::make_shared<shared_entity>();
    owner->add<config_component>();
    owner->add<paths_component>()->root = folder.path().string();
    owner->add<sql_util_component>()->init();
    weight_answers sqlite;
    {
        sql_connection_proxy file;
        file->execute("DELETE FROM channel_tree_weight; DELETE FROM note_weight");
        for (const char* rows : weight_rows)
            file->execute(rows);
        sqlite = weigh_all(file.get());
    }
    sql_set_pool(shared);
    lease.emplace();
    db = lease->get();

    EXPECT_EQ(maria.values, sqlite.values);
    // A total below 0 is a drift, never a weight: channel 9's own and the whole tree's read
    // with it, and owner 3's.
    EXPECT_EQ(maria.refused, (std::vector<std::string>{"channel 9", "owner 3"}));
    EXPECT_EQ(sqlite.refused, maria.refused);
    // The whole tree and the channel for channels 0, 7, 8 and 10 (no row), then owners 1, 2
    // and 4 (no row).
    ASSERT_EQ(maria.values.size(), 11u);
    EXPECT_GT(maria.values[0], 300u) << "the whole tree";
    EXPECT_EQ(maria.values[1], 0u) << "channel 0 is no channel";
    for (const int whole : {2, 4, 6})
        EXPECT_EQ(maria.values[whole], maria.values[0]) << "the whole tree read with another channel";
    EXPECT_GT(maria.values[3], maria.values[5]) << "channel 7 weighs more than channel 8";
    EXPECT_GT(maria.values[5], 0u) << "a channel without texts or rooms";
    EXPECT_EQ(maria.values[7], 0u) << "a channel without a row";
    EXPECT_GT(maria.values[8], 340u) << "owner 1";
    EXPECT_EQ(maria.values[9], 0u) << "owner 2's totals are 0";
    EXPECT_EQ(maria.values[10], 0u) << "owner 4 has no row";
}

} // namespace
} // namespace tav
