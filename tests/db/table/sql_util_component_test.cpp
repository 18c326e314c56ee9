// Start-up's database creation: a new file gets every table, an existing one only those it
// lacks and the columns added since its tables were made, and no table that exists is ever
// dropped.
#include "db/table/sql_util_component.h"

#include "core/file_util.h"
#include "core/paths_component.h"
#include "core/shared_entity.h"
#include "core/temp_folder.h"
#include "db/sql_connection.h"
#include "db/sql_connection_pool.h"
#include "db/sql_connection_proxy.h"
#include "db/sql_factory.h"
#include "db/sql_query.h"
#include "db/sqlite/sqlite_exception.h"
#include "db/sqlite/sqlite_maintenance.h"
#include "db/table/config_component.h"
#include "db/table/sql_schema.h"

#include "sqlite3.h"

#include "weight_totals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace tav {
namespace {

// The tests run the server's database start-up against a temporary folder and then look at the
// file it leaves. start() builds an owner entity and runs init, which installs the connection pool
// that run(), value(), rows() and tables() lease from, so a start has to come before them. A
// restart is played by clearing the pool and calling start() on the same folder again: the file is
// what carries over. Most tests follow that shape: start, damage or age the file through run(),
// clear the pool, start again, and compare.
class sql_util_component_test : public ::testing::Test
{
protected:
    // The pool is global and would outlive the test. It goes here because the fixture's members,
    // the folder with the database file among them, are destroyed after TearDown.
    void TearDown() override { sql_set_pool(std::shared_ptr<sql_connection_pool>()); }

    // A fresh owner entity each time, as a new process would have.
    void start(const std::string& root)
    {
        auto owner = std::make_shared<shared_entity>();
        config = owner->add<config_component>();
        // The root must be set before init on the next line, which opens the database file under
        // it.
        owner->add<paths_component>()->root = root;
        owner->add<sql_util_component>()->init();
    }

    void run(const std::string& sql)
    {
        sql_connection_proxy lease;
        lease->execute(sql);
    }

    std::string value(const std::string& sql)
    {
        sql_connection_proxy lease;
        const auto query = sql_prepare_query(lease.get(), sql);
        query->run();
        return query->next() ? query->get_string(0) : "<none>";
    }

    // Every row of a query, its columns joined by '/'.
    std::vector<std::string> rows(const std::string& sql)
    {
        sql_connection_proxy lease;
        const auto query = sql_prepare_query(lease.get(), sql);
        query->run();
        std::vector<std::string> result;
        while (query->next()) {
            std::string row;
            // NULL is spelled out so that it differs from an empty text: a row of 1, NULL and 'x'
            // becomes "1/NULL/x".
            for (int i = 0; i < query->column_count(); ++i)
                row += (i == 0 ? "" : "/") + (query->is_null(i) ? std::string{"NULL"} : query->get_string(i));
            result.push_back(row);
        }
        return result;
    }

    std::vector<std::string> schema_tables()
    {
        std::vector<std::string> tables(sql_schema_tables().begin(), sql_schema_tables().end());
        // Vectors compare element by element, so the schema's own order is sorted away to line up
        // with what tables() returns.
        std::sort(tables.begin(), tables.end());
        return tables;
    }

    std::vector<std::string> tables()
    {
        auto all = sqlite_get_tables();
        // SQLite reserves the sqlite_ prefix for tables it makes for itself, such as
        // sqlite_sequence, which the schema's list would not name.
        std::erase_if(all, [](const std::string& name) { return name.starts_with("sqlite_"); });
        return all;
    }

    test::temp_folder folder;
    std::shared_ptr<config_component> config;
};

TEST_F(sql_util_component_test, new_file_gets_every_table_and_the_seeded_rows)
{
    const auto file = folder / "tavrine_server.db";
    ASSERT_FALSE(file_exists(file));
    start(folder.path().string());

    EXPECT_TRUE(file_exists(file));
    EXPECT_EQ(config->database, config_component::database_sqlite);
    // Equality works both ways: a missing table fails it, and so does an extra one.
    EXPECT_EQ(tables(), schema_tables());
    EXPECT_EQ(value("SELECT COUNT(*) FROM config WHERE id = 1 AND dsa = 1 AND kem = 1 AND secret = 1"), "1");
    // Each role becomes id:name:permissions, so a changed seed value shows as well as a missing
    // row.
    EXPECT_EQ(value("SELECT group_concat(id || ':' || name || ':' || permissions, ',') FROM role"),
              "1:Default:483359,2:Admin:524287,3:User:485407");
    EXPECT_EQ(value("PRAGMA journal_mode"), "wal");
    // Foreign key enforcement is a setting of the connection and is not stored in the file, unlike
    // write-ahead logging, so this shows how the pool's connection was set up.
    EXPECT_EQ(value("PRAGMA foreign_keys"), "1");
}

TEST_F(sql_util_component_test, restart_changes_nothing)
{
    start(folder.path().string());
    // Both updates touch seeded rows, so seeding again would show as a lost name, a permissions
    // value back at 483359 or more than three roles. The user row stands for data that start-up
    // never writes.
    run("UPDATE config SET name = 'Home'; UPDATE role SET permissions = 5 WHERE id = 1;"
        "INSERT INTO user(created, dilithium_public_key, ed25519_public_key, hash, hash_base58, kyber_public_key) "
        "VALUES(1, x'01', x'02', x'03', 'x', x'04');");
    sql_set_pool(std::shared_ptr<sql_connection_pool>());

    start(folder.path().string());
    EXPECT_EQ(value("SELECT name FROM config"), "Home");
    EXPECT_EQ(value("SELECT COUNT(*) FROM role"), "3");
    EXPECT_EQ(value("SELECT permissions FROM role WHERE id = 1"), "5");
    EXPECT_EQ(value("SELECT COUNT(*) FROM user"), "1");
}

TEST_F(sql_util_component_test, only_the_missing_tables_come_back)
{
    start(folder.path().string());
    // Enforcement is off for the drops because SQLite deletes a table's rows before dropping it,
    // and with foreign keys on that would reach the user_role row pointing at role 3. The extra
    // column is one the schema does not know, so it survives only if user is left as it is.
    run("INSERT INTO user(id, created, dilithium_public_key, ed25519_public_key, hash, hash_base58, kyber_public_key) "
        "VALUES(1, 1, x'01', x'02', x'03', 'x', x'04');"
        "INSERT INTO user_role(user_id, role_id, created) VALUES(1, 3, 1);"
        "UPDATE config SET motd = 'kept';"
        "PRAGMA foreign_keys = OFF; DROP TABLE role; DROP TABLE user_user_state; DROP TABLE server_text_mention;"
        "PRAGMA foreign_keys = ON;"
        "ALTER TABLE user ADD COLUMN extra TEXT DEFAULT 'mine';");
    sql_set_pool(std::shared_ptr<sql_connection_pool>());

    start(folder.path().string());
    EXPECT_EQ(tables(), schema_tables());
    // A table made again gets its seeded rows too, under the same ids, so the surviving user_role
    // row still finds role 3.
    EXPECT_EQ(value("SELECT group_concat(name, ',') FROM (SELECT name FROM role ORDER BY id)"), "Default,Admin,User");
    EXPECT_EQ(value("SELECT motd FROM config"), "kept");
    EXPECT_EQ(value("SELECT COUNT(*) FROM user_role"), "1");
    EXPECT_EQ(value("SELECT extra FROM user WHERE id = 1"), "mine");
}

// A file made before the stored-file checks had their indexes gets them at start-up, rows
// and all (the held check's on two columns too), and keeps every other index as it was.
TEST_F(sql_util_component_test, an_existing_file_gains_the_indexes_of_the_stored_file_checks)
{
    start(folder.path().string());
    // In LIKE a bare underscore matches any character, hence the escapes. The inner ORDER BY fixes
    // the order of the names, so two results can be compared as plain strings.
    const std::string digest_indexes =
        "SELECT group_concat(name, ',') FROM (SELECT name FROM sqlite_master WHERE type = 'index' AND "
        "(name LIKE 'idx\\_%\\_image\\_hash' ESCAPE '\\' OR name LIKE 'idx\\_%\\_icon\\_hash' ESCAPE '\\' OR "
        "name LIKE 'idx\\_%\\_file\\_hash' ESCAPE '\\' OR name LIKE 'idx\\_%\\_id\\_hash' ESCAPE '\\') ORDER BY name)";
    const std::string all_indexes = "SELECT COUNT(*) FROM sqlite_master WHERE type = 'index'";
    // The names are taken from a new file and not spelled out here. The 26 commas counted below
    // separate 27 names: 13 + 6 + 8.
    const std::string made = value(digest_indexes);
    const std::string total = value(all_indexes);
    // Thirteen image columns (two in config), the six file tables' hash, and the held check's
    // eight: the owner with the hash in each file table, the room with it in the two of rooms.
    EXPECT_EQ(std::count(made.begin(), made.end(), ','), 26) << made;

    std::string drop;
    // Splits the list at its commas. For "a,b" the first pass takes "a" with end at 1, the second
    // starts at 2, finds no comma and takes the rest, since substr cuts an oversized length. The
    // npos it leaves in end stops the loop.
    for (std::size_t from = 0, end = 0; end != std::string::npos; from = end + 1) {
        end = made.find(',', from);
        drop += "DROP INDEX " + made.substr(from, end - from) + ";";
    }
    run("UPDATE config SET image_hash = x'01';" + drop);
    ASSERT_EQ(value(digest_indexes), "");
    sql_set_pool(std::shared_ptr<sql_connection_pool>());

    start(folder.path().string());
    EXPECT_EQ(value(digest_indexes), made);
    // The total shows that the start neither lost nor added an index outside the digest patterns.
    EXPECT_EQ(value(all_indexes), total);
    EXPECT_EQ(value("SELECT COUNT(*) FROM config WHERE image_hash = x'01'"), "1");
}

// A file whose triggers an earlier version wrote (here: one that no longer keeps its total, one
// missing) gets this version's at start-up, and they keep the totals again.
TEST_F(sql_util_component_test, an_existing_file_gets_this_versions_triggers)
{
    start(folder.path().string());
    // Each trigger is listed as its name with 1 if its text calls octet_length, else 0, so the
    // list shows a missing trigger as well as the replaced one.
    const std::string triggers = "SELECT group_concat(name || ':' || (instr(sql, 'octet_length') > 0), ',') FROM "
                                 "(SELECT name, sql FROM sqlite_master WHERE type = 'trigger' ORDER BY name)";
    const std::string made = value(triggers);
    run("DROP TRIGGER trg_note_weight_note_insert; CREATE TRIGGER trg_note_weight_note_insert AFTER INSERT ON note "
        "BEGIN SELECT octet_length(new.text); END; DROP TRIGGER trg_channel_tree_weight_room_delete;");
    // Checks the premise: were the list unchanged, the comparison after the restart would prove
    // nothing.
    ASSERT_NE(value(triggers), made);
    sql_set_pool(std::shared_ptr<sql_connection_pool>());

    start(folder.path().string());
    EXPECT_EQ(value(triggers), made);
    // Eleven commas mean twelve triggers.
    EXPECT_EQ(std::count(made.begin(), made.end(), ','), 11) << made;
    EXPECT_EQ(made.find(":1"), std::string::npos) << made;
    run("INSERT INTO user(id, created, dilithium_public_key, ed25519_public_key, hash, hash_base58, kyber_public_key) "
        "VALUES(1, 1, x'01', x'02', x'03', 'x', x'04'); INSERT INTO note(owner_id, created, text) VALUES(1, 1, 'four')");
    // The note was added after the restart, so the total comes from the restored trigger: one
    // note, and four bytes for 'four'.
    EXPECT_EQ(value("SELECT notes || ':' || note_bytes FROM note_weight WHERE owner_id = 1"), "1:4");
}

// Totals that their records contradict, as a REPLACE (whose delete fires no trigger) or an
// edit by hand leaves them, are counted again at the next start: a total below 0 would else
// refuse every change it weighs for good.
TEST_F(sql_util_component_test, a_start_counts_again_the_totals_that_the_records_contradict)
{
    start(folder.path().string());
    // Room 3 lies in no channel, and owner 1 has a note with a file where owner 2 has a note
    // alone, so the totals start out different for each key.
    run("INSERT INTO user(id, created, dilithium_public_key, ed25519_public_key, hash, hash_base58, kyber_public_key) "
        "VALUES (1, 1, x'd1', x'e1', x'a1', 'A1', x'c1'), (2, 1, x'd2', x'e2', x'a2', 'A2', x'c2'); INSERT INTO "
        "channel(id, owner_id, created, name) VALUES (1, 1, 1, 'one'), (2, 2, 1, 'two'); INSERT INTO room(id, "
        "channel_id, owner_id, created, name) VALUES (1, 1, 1, 1, 'r1'), (2, 2, 2, 1, 'r2'), (3, NULL, 1, 1, 'r3'); "
        "INSERT INTO note(id, owner_id, created, text) VALUES (1, 1, 1, 'one'), (2, 2, 1, 'two'); INSERT INTO "
        "note_file(id, note_id, owner_id, created, hash, name) VALUES (1, 1, 1, 1, zeroblob(64), 'f')");
    // The cases run one after another on the same file, so each meets the rows the earlier ones
    // left, with totals just counted again. A new case must still cause a drift in that state.
    const struct
    {
        const char* name;
        const char* sql;
    } drifts[] = {
        {"a room replaced", "REPLACE INTO room(id, channel_id, owner_id, created, name) VALUES (1, 1, 1, 1, 'again')"},
        {"a channel replaced", "REPLACE INTO channel(id, owner_id, created, name) VALUES (2, 2, 1, 'again')"},
        {"a note file replaced",
         "REPLACE INTO note_file(id, note_id, owner_id, created, hash, name) VALUES (1, 1, 1, 1, x'01', 'again')"},
        {"a note's total set below 0", "UPDATE note_weight SET note_bytes = -3 WHERE owner_id = 2"},
        {"a channel's total set below 0", "UPDATE channel_tree_weight SET room_bytes = -3 WHERE channel_id = 1"},
        {"the whole tree's totals removed", "DELETE FROM channel_tree_weight WHERE channel_id = 0"},
        {"a channel's totals removed", "DELETE FROM channel_tree_weight WHERE channel_id = 1"},
        {"an owner's totals removed", "DELETE FROM note_weight WHERE owner_id = 1"},
        {"totals of an owner without notes", "INSERT INTO note_weight(owner_id, notes) VALUES (7, 1)"},
        {"totals of no channel", "INSERT INTO channel_tree_weight(channel_id, channels) VALUES (9, 1)"},
    };
    for (const auto& drift : drifts) {
        SCOPED_TRACE(drift.name);
        run(drift.sql);
        // A case disturbs either the tree's totals or the notes', so one differing pair is enough.
        // Without this check a write that drifts nothing would pass unnoticed.
        EXPECT_TRUE(rows(test::tree_kept_sql) != rows(test::tree_counted_sql) ||
                    rows(test::notes_kept_sql) != rows(test::notes_counted_sql))
            << "the write left the totals as they were";
        sql_set_pool(std::shared_ptr<sql_connection_pool>());
        start(folder.path().string());
        EXPECT_EQ(rows(test::tree_kept_sql), rows(test::tree_counted_sql));
        EXPECT_EQ(rows(test::notes_kept_sql), rows(test::notes_counted_sql));
    }
    // Owner 7 has no notes or files, and its row is kept with zero counts instead of being
    // removed.
    EXPECT_EQ(value("SELECT COUNT(*) FROM note_weight WHERE owner_id = 7 AND notes + files = 0"), "1");
}

TEST_F(sql_util_component_test, an_empty_existing_file_gets_every_table)
{
    // SQLite takes a file of zero bytes as an empty database, so here the file exists before the
    // start but holds no tables.
    write_file(folder / "tavrine_server.db", "");
    start(folder.path().string());
    EXPECT_EQ(tables(), schema_tables());
}

TEST_F(sql_util_component_test, the_key_from_the_environment_encrypts_the_file)
{
    // The variable is the process's own; put it back whatever happens.
    struct key_variable
    {
        key_variable() { ::setenv("TAVRINE_DATABASE_KEY", "test key", 1); }
        ~key_variable() { ::unsetenv("TAVRINE_DATABASE_KEY"); }
    };
    {
        // The block keeps the key set until the pool is cleared, and the destructor removes it
        // even if a call inside throws, so the last start below runs without it.
        key_variable key;
        start(folder.path().string());
        run("UPDATE config SET name = 'Sealed'");
        EXPECT_EQ(value("SELECT name FROM config"), "Sealed");
        // Clearing the pool inside the block makes the later start open the file anew, instead of
        // reusing a connection that already has the key.
        sql_set_pool(std::shared_ptr<sql_connection_pool>());
    }
    const auto header = read_file(folder / "tavrine_server.db").substr(0, 16);
    // A plain SQLite file begins with these 15 characters and a zero byte. The explicit length
    // keeps that byte: without it the literal would end at 15 characters, never equal the 16 read,
    // and the check would pass for a plain file too.
    EXPECT_NE(header, std::string("SQLite format 3\0", 16));
    // Without the key the file cannot be read.
    EXPECT_THROW(start(folder.path().string()), sqlite_exception);
}

TEST_F(sql_util_component_test, root_with_or_without_a_trailing_slash_names_the_same_file)
{
    EXPECT_EQ(sql_database_path("/srv/tav"), "/srv/tav/tavrine_server.db");
    EXPECT_EQ(sql_database_path("/srv/tav/"), "/srv/tav/tavrine_server.db");
    // An empty root gives a relative name; a slash put in front would point at the root of the
    // file system.
    EXPECT_EQ(sql_database_path(""), "tavrine_server.db");
}

TEST_F(sql_util_component_test, a_root_that_does_not_exist_fails_to_open)
{
    try {
        start((folder.path() / "missing").string());
        FAIL() << "opened a file in a folder that does not exist";
    } catch (const sqlite_exception& e) {
        // SQLite's extended codes carry the primary code in their low byte: SQLITE_CANTOPEN_ISDIR
        // is 526, and 526 & 0xff is 14, SQLITE_CANTOPEN.
        EXPECT_EQ(e.code() & 0xff, SQLITE_CANTOPEN);
    }
}

TEST_F(sql_util_component_test, a_failing_script_leaves_no_table_of_its_run)
{
    start(folder.path().string());
    // A view in the place of a missing table makes that table's script fail.
    run("PRAGMA foreign_keys = OFF; DROP TABLE config; DROP TABLE role; CREATE VIEW role AS SELECT 1 AS id;");
    sql_set_pool(std::shared_ptr<sql_connection_pool>());

    EXPECT_THROW(start(folder.path().string()), sqlite_exception);
    // Read through the pool that the failed start installed.
    const auto after = tables();
    // Nothing stands in the way of config, which was dropped as well, yet it must not remain from
    // a run in which role's script failed.
    EXPECT_EQ(std::count(after.begin(), after.end(), "config"), 0);
    EXPECT_EQ(std::count(after.begin(), after.end(), "user"), 1);
}

// A file whose push token table was made before the device column gets the column, its rows
// kept on device 0; started again, nothing changes.
TEST_F(sql_util_component_test, a_table_made_before_a_column_was_added_gets_it)
{
    start(folder.path().string());
    run("INSERT INTO user(id, created, dilithium_public_key, ed25519_public_key, hash, hash_base58, kyber_public_key) "
        "VALUES(1, 1, x'01', x'02', x'03', 'x', x'04');"
        "DROP TABLE fcm_token;"
        "CREATE TABLE fcm_token (id INTEGER PRIMARY KEY, user_id INTEGER NOT NULL, created INTEGER NOT NULL, "
        "modified INTEGER NOT NULL, platform INTEGER, token TEXT NOT NULL, UNIQUE(token, user_id));"
        "INSERT INTO fcm_token(user_id, created, modified, platform, token) VALUES(1, 1, 1, 1, 'old');");
    sql_set_pool(std::shared_ptr<sql_connection_pool>());

    // The first round adds the column; the second meets a table that already has it, where adding
    // it again would be an error in SQLite.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        start(folder.path().string());
        EXPECT_EQ(value("SELECT group_concat(token || ':' || device_id) FROM fcm_token"), "old:0");
        EXPECT_EQ(value("SELECT COUNT(*) FROM pragma_table_info('fcm_token') WHERE name = 'device_id'"), "1");
        sql_set_pool(std::shared_ptr<sql_connection_pool>());
    }
    start(folder.path().string());
    run("INSERT INTO fcm_token(user_id, created, modified, token) VALUES(1, 2, 2, 'new')");
    // The insert names no device, so the 0 comes from the added column's default.
    EXPECT_EQ(value("SELECT device_id FROM fcm_token WHERE token = 'new'"), "0");
}

TEST_F(sql_util_component_test, no_table_that_exists_is_ever_dropped)
{
    start(folder.path().string());
    // Enforcement is off so that the drops leave rows in other tables alone, and on again before
    // the creation runs.
    run("PRAGMA foreign_keys = OFF; DROP TABLE note_file; DROP TABLE quantum_user; PRAGMA foreign_keys = ON;");

    // Watch every drop the creation prepares on this connection.
    struct watch
    {
        // The second watch below also puts created tables and tables inserted into in this list,
        // so there an empty list means more than no drops.
        std::vector<std::string> dropped_tables;
        std::vector<std::string> dropped_indexes;
        std::vector<std::string> made_triggers;
    } seen;
    // An authorizer belongs to one connection, so this lease is held to the end and the same
    // connection is handed to sql_create_schema.
    sql_connection_proxy lease;
    auto* handle = static_cast<sqlite3*>(lease->handle());
    // SQLite calls this while it prepares a statement, with the table or index as the first name.
    // A function without captures is needed, so the record travels through the data pointer, and
    // SQLITE_OK lets every statement go ahead.
    sqlite3_set_authorizer(
        handle,
        [](void* data, int action, const char* name, const char*, const char*, const char*) {
            auto* w = static_cast<watch*>(data);
            if (action == SQLITE_DROP_TABLE)
                w->dropped_tables.emplace_back(name);
            if (action == SQLITE_DROP_INDEX)
                w->dropped_indexes.emplace_back(name);
            return SQLITE_OK;
        },
        &seen);

    const auto created = sql_create_schema(lease.get(), true);
    // Taken off before the results are read, as the connection would otherwise keep a pointer to a
    // local variable.
    sqlite3_set_authorizer(handle, nullptr, nullptr);

    EXPECT_EQ(created, (std::vector<std::string_view>{"note_file", "quantum_user"}));
    // A drop of the two missing tables loses nothing; any other name here would be a table that
    // existed.
    for (const auto& table : seen.dropped_tables)
        EXPECT_TRUE(table == "note_file" || table == "quantum_user") << table;
    for (const auto& index : seen.dropped_indexes)
        EXPECT_TRUE(index.starts_with("idx_note_file_") || index.starts_with("idx_quantum_user_")) << index;

    // With every table present and its triggers this version's, nothing is made, dropped or
    // written, the triggers included.
    seen = {};
    sqlite3_set_authorizer(
        handle,
        [](void* data, int action, const char* name, const char*, const char*, const char*) {
            auto* w = static_cast<watch*>(data);
            // Inserts into sqlite_master are schema entries and not rows of a table, so they are
            // passed over. Any other insert counts, which catches seeding done a second time.
            if (action == SQLITE_DROP_TABLE || action == SQLITE_CREATE_TABLE ||
                (action == SQLITE_INSERT && std::string_view{name} != "sqlite_master"))
                w->dropped_tables.emplace_back(name);
            if (action == SQLITE_CREATE_TRIGGER)
                w->made_triggers.emplace_back(name);
            return SQLITE_OK;
        },
        &seen);
    EXPECT_TRUE(sql_create_schema(lease.get(), true).empty());
    sqlite3_set_authorizer(handle, nullptr, nullptr);
    EXPECT_EQ(seen.dropped_tables, std::vector<std::string>{});
    EXPECT_EQ(seen.made_triggers, std::vector<std::string>{}) << "the weight triggers are this version's";
}

} // namespace
} // namespace tav
