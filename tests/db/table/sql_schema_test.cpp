// The schema scripts, run with the raw SQLite interface on an in-memory database.
#include "db/table/sql_schema.h"

#include "sqlite3.h"

#include "weight_totals.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace tav {
namespace {

// Owns one SQLite connection to a private in-memory database, which disappears when the connection
// closes. Two ways of running SQL are kept apart: try_exec() reports an error as text for cases
// that expect one, while exec() and rows() throw, so a failed preparation ends the test instead of
// spoiling its later checks.
class memory_db
{
public:
    memory_db()
    {
        if (sqlite3_open(":memory:", &db_) != SQLITE_OK)
            throw std::runtime_error("open failed");
        exec("PRAGMA foreign_keys = ON;");
    }
    // sqlite3_close() refuses to close while a prepared statement is still open, which is why
    // rows() finalizes its statement before it returns.
    ~memory_db() { sqlite3_close(db_); }
    // The handle has one owner; a copy would close the same connection a second time.
    memory_db(const memory_db&) = delete;
    memory_db& operator=(const memory_db&) = delete;

    // Runs a text of statements; the error text on failure, empty on success.
    std::string try_exec(std::string_view sql)
    {
        char* error = nullptr;
        // sqlite3_exec() reads up to a terminating zero, which a string_view does not promise, so
        // the text is copied into a string first.
        const std::string text{sql};
        // The statements run in order and stop at the first failure. Those before it stay in
        // effect unless the caller has opened a transaction or savepoint, as the constraint test
        // does.
        if (sqlite3_exec(db_, text.c_str(), nullptr, nullptr, &error) == SQLITE_OK)
            return {};
        // The fallback word keeps the result non-empty when SQLite supplies no message, because
        // callers take an empty string as success.
        std::string message = error ? error : "error";
        // SQLite allocated the message, so it has to be released by SQLite's own function, and
        // only after the copy above.
        sqlite3_free(error);
        return message;
    }

    // For statements that must succeed. The exception carries the SQL as well as the error, since
    // one call often holds a dozen statements.
    void exec(std::string_view sql)
    {
        const auto error = try_exec(sql);
        if (!error.empty())
            throw std::runtime_error(error + " in: " + std::string{sql});
    }

    // Runs the scripts in the order sql_schema_tables() gives. The weight tables come last because
    // their scripts also put triggers on tables that must exist by then. Each script starts by
    // dropping its own table, so calling this on a filled database would lose the rows.
    void create_schema()
    {
        for (const auto table : sql_schema_tables())
            exec(sql_schema_script(table));
    }

    // Every row of a query, each column as text ("NULL" for a NULL).
    std::vector<std::vector<std::string>> rows(const std::string& sql)
    {
        sqlite3_stmt* stmt = nullptr;
        // Only the first statement of the text is compiled; anything after its semicolon is
        // ignored, so a query has to be passed alone. The -1 makes SQLite read up to the
        // terminating zero.
        if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK)
            throw std::runtime_error(std::string{sqlite3_errmsg(db_)} + " in: " + sql);
        std::vector<std::vector<std::string>> result;
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            auto& row = result.emplace_back();
            for (int i = 0; i < sqlite3_column_count(stmt); ++i) {
                const auto* text = sqlite3_column_text(stmt, i);
                // The pointer from sqlite3_column_text() is valid only until the next step or the
                // finalize, so the text is copied into the row at once. A null pointer becomes the
                // word NULL, which cannot be told apart from a stored text of the same spelling.
                row.emplace_back(text ? reinterpret_cast<const char*>(text) : "NULL");
            }
        }
        sqlite3_finalize(stmt);
        return result;
    }

    std::string value(const std::string& sql)
    {
        const auto result = rows(sql);
        return result.empty() || result.front().empty() ? std::string{"<none>"} : result.front().front();
    }

    // The table name is pasted into the SQL, as a name cannot be bound as a parameter; pass only
    // literal table names.
    std::int64_t count(const std::string& table) { return std::stoll(value("SELECT COUNT(*) FROM " + table)); }

private:
    sqlite3* db_ = nullptr;
};

// Unix time in milliseconds, the unit the config row's created column is compared in.
std::int64_t now_ms()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

TEST(sql_schema, lists_the_tables_in_creation_order)
{
    // The order is part of the expectation, since create_schema() runs the scripts in just this
    // sequence. A new table must be added here at its place in the creation order.
    const std::vector<std::string_view> expected = {
        "config", "user", "user_blacklist", "user_text", "user_text_file", "user_text_mention",
        "user_whitelist", "channel", "channel_user", "fcm_token", "note", "note_file", "role",
        "channel_role", "user_role", "room", "room_folder", "room_file", "room_text", "room_text_file",
        "room_text_mention", "quantum", "quantum_text", "quantum_text_mention", "quantum_text_file",
        "quantum_user", "server_text", "server_text_file", "server_text_mention", "user_channel_state",
        "user_room_state", "user_server_state", "user_user_state", "channel_tree_weight", "note_weight"};
    EXPECT_EQ(sql_schema_tables(), expected);
    for (const auto table : expected)
        EXPECT_FALSE(sql_schema_script(table).empty()) << table;
    // An unknown name gives an empty script, not an error. The lookup is exact: a plural, a
    // different case and the empty name all miss.
    EXPECT_TRUE(sql_schema_script("users").empty());
    EXPECT_TRUE(sql_schema_script("User").empty());
    EXPECT_TRUE(sql_schema_script("").empty());
}

// Splits on CR LF; a bare line feed or carriage return is left inside a line and caught below.
std::vector<std::string> crlf_lines(std::string_view text)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    // "a", CR LF, CR LF, "b" gives three lines: the ends are found at 1 and 3, so the pieces are
    // "a", an empty line and, from position 5, the rest "b".
    for (auto end = text.find("\r\n"); end != std::string_view::npos; end = text.find("\r\n", start)) {
        lines.emplace_back(text.substr(start, end - start));
        start = end + 2;
    }
    // Text that ends in CR LF leaves start at its size, so no empty last line is added; an
    // unterminated tail is kept as a line.
    if (start != text.size())
        lines.emplace_back(text.substr(start));
    return lines;
}

TEST(sql_schema, scripts_have_the_shared_form)
{
    for (const auto table : sql_schema_tables()) {
        // Names the table in every failure message below, which would otherwise show only a line
        // text or an index.
        SCOPED_TRACE(std::string{table});
        const auto script = sql_schema_script(table);
        const std::string name{table};
        ASSERT_TRUE(script.ends_with("\r\n"));
        const auto lines = crlf_lines(script);
        // Seven lines is the least a script can have: three of banner, the drop, the create, one
        // column and the closing parenthesis. The check also guards the fixed subscripts that
        // follow, and being an ASSERT it ends the test before they are reached.
        ASSERT_GT(lines.size(), 6u);
        for (const auto& line : lines)
            EXPECT_EQ(line.find_first_of("\r\n"), std::string::npos) << line;

        // Banner of three comment lines, the middle one with a title.
        EXPECT_TRUE(lines[0].starts_with("--"));
        EXPECT_TRUE(lines[1].starts_with("-- ") && lines[1].size() > 3);
        EXPECT_TRUE(lines[2].starts_with("--"));
        EXPECT_EQ(lines[3], "DROP TABLE IF EXISTS " + name + ";");
        EXPECT_EQ(lines[4], "CREATE TABLE IF NOT EXISTS " + name + " (");

        // Column lines indented by exactly one tab up to the closing parenthesis.
        std::size_t i = 5;
        // The table body ends at a line that is exactly ");". Blank lines may separate groups of
        // columns.
        for (; i < lines.size() && lines[i] != ");"; ++i) {
            if (lines[i].empty())
                continue;
            // The tab test comes first, so position 1 is read only from a line that has at least
            // one character; for a lone tab it is the string's terminating zero.
            EXPECT_TRUE(lines[i].starts_with("\t") && !lines[i].starts_with("\t\t") && lines[i][1] != ' ')
                << lines[i];
        }
        // If no closing line was found, i equals the line count and the ASSERT stops here.
        // Otherwise i is at least 5, so looking back at lines[i - 1] below stays in range.
        ASSERT_LT(i, lines.size());

        // Every index: its drop, then its create, named idx_<table>_<column>[_<column>...] after
        // its columns in order. Every trigger: its drop, then its create, named trg_<table>_<what>.
        std::size_t indexes = 0;
        std::size_t triggers = 0;
        for (; i < lines.size(); ++i) {
            if (lines[i].starts_with("CREATE TRIGGER ")) {
                ++triggers;
                // "CREATE TRIGGER " has 15 characters and the name runs to the next space. In
                // "CREATE TRIGGER trg_x_add AFTER" that space is at 24, giving 9 characters,
                // "trg_x_add".
                const auto trigger = lines[i].substr(15, lines[i].find(' ', 15) - 15);
                // The drop must be the line directly above, with nothing between, so that running
                // the script again replaces the trigger.
                EXPECT_EQ(lines[i - 1], "DROP TRIGGER IF EXISTS " + trigger + ";");
                EXPECT_TRUE(trigger.starts_with("trg_" + name + "_")) << trigger;
            }
            if (!lines[i].starts_with("CREATE INDEX "))
                continue;
            ++indexes;
            // The same cut as for triggers, with the 13 characters of "CREATE INDEX ".
            const auto index = lines[i].substr(13, lines[i].find(' ', 13) - 13);
            EXPECT_EQ(lines[i - 1], "DROP INDEX IF EXISTS " + index + ";");
            const auto open = lines[i].find('(');
            const auto listed = lines[i].substr(open + 1, lines[i].find(')', open) - open - 1);
            std::string columns;
            // Splits the column list at ", ". For the last column find() gives npos, so substr()
            // takes the rest and the loop ends before the advanced from is used.
            for (std::size_t from = 0, end = 0; end != std::string::npos; from = end + 2) {
                end = listed.find(", ", from);
                const auto column = listed.substr(from, end - from);
                // Cutting at the first space drops anything after the column name, such as a sort
                // order: "a_id, created DESC" builds "_a_id_created".
                columns += "_" + column.substr(0, column.find(' '));
            }
            EXPECT_EQ(index, "idx_" + name + columns);
            // Rebuilds the statement from its parts, so the index must be on the script's own
            // table and the list must be followed directly by ");". A partial index with a WHERE
            // clause would fail here.
            EXPECT_TRUE(lines[i].starts_with("CREATE INDEX " + index + " ON " + name + "(" + listed + ");")) << lines[i];
        }
        // A table is read through an index, or is a total its triggers keep, read by its key.
        EXPECT_NE(indexes + triggers, 0u);
    }
}

TEST(sql_schema, titles_are_the_tables_own)
{
    // Titles that cannot all be worked out from the table name: user_text_file is titled "Chat
    // Text File", and FCM keeps its capitals.
    const std::vector<std::pair<std::string_view, std::string>> titles = {
        {"config", "-- Config"}, {"user_text_file", "-- Chat Text File"}, {"fcm_token", "-- FCM Token"},
        {"server_text_mention", "-- Server Text Mention"}, {"user_user_state", "-- User User State"}};
    for (const auto& [table, title] : titles)
        EXPECT_EQ(crlf_lines(sql_schema_script(table))[1], title) << table;
}

TEST(sql_schema, new_database_gets_every_table_the_config_row_and_the_roles)
{
    memory_db db;
    // The two clock readings bracket the creation, so the created time of the config row can be
    // checked without knowing its value.
    const auto before = now_ms();
    db.create_schema();
    const auto after = now_ms();

    std::set<std::string> tables;
    // The name filter leaves out SQLite's internal tables, such as sqlite_sequence, which no
    // script declares.
    for (const auto& row : db.rows("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%'"))
        tables.insert(row[0]);
    // Compared as sets, so a table missing from the database and one that is not listed both fail,
    // whatever order sqlite_master returns.
    EXPECT_EQ(tables, std::set<std::string>(sql_schema_tables().begin(), sql_schema_tables().end()));

    // Every declared index exists, named after its table and its columns in order: one column
    // each, but for the held check's (a key with the digest).
    const auto indexes = db.rows(
        "SELECT m.name, m.tbl_name, group_concat(ii.name, '_') FROM sqlite_master AS m, pragma_index_info(m.name) AS ii "
        "WHERE m.type = 'index' AND m.name LIKE 'idx_%' GROUP BY m.name");
    // The join yields one row per indexed column, and grouping folds them into one per index. The
    // idx_ filter skips the automatic indexes SQLite makes for UNIQUE and PRIMARY KEY. Adding or
    // removing an index in a script means changing this number.
    EXPECT_EQ(indexes.size(), 146u);
    std::size_t pairs = 0;
    for (const auto& row : indexes) {
        EXPECT_EQ(row[0], "idx_" + row[1] + "_" + row[2]);
        // The column names arrive joined by underscores, so a key such as owner_id followed by
        // hash reads "owner_id_hash" and is counted as a pair.
        if (row[2].ends_with("_id_hash"))
            ++pairs;
    }
    EXPECT_EQ(pairs, 8u);

    ASSERT_EQ(db.count("config"), 1);
    // created changes with each run, so only its storage type is compared here and its value is
    // checked against the clock below.
    EXPECT_EQ(db.rows("SELECT id, dsa, kem, secret, typeof(created), modified, name FROM config"),
              (std::vector<std::vector<std::string>>{{"1", "1", "1", "1", "integer", "NULL", "NULL"}}));
    const auto created = std::stoll(db.value("SELECT created FROM config"));
    EXPECT_GE(created, before - 1000);  // SQLite's clock may round to whole milliseconds differently
    EXPECT_LE(created, after + 1000);

    // The three seeded roles in full. Some limits, such as 4294967296, do not fit in 32 bits, so
    // code reading these columns needs 64-bit integers. As above, created is reduced to its type.
    EXPECT_EQ(db.rows("SELECT id, name, color, permissions, rank, attachment_size, private_attachment_size, "
                      "public_attachment_size, attachment_storage_size, attachments, file_size, file_storage_size, "
                      "message_size, owner_id, modified, nonce, visible, typeof(created) FROM role ORDER BY id"),
              (std::vector<std::vector<std::string>>{
                  {"1", "Default", "16490837", "483359", "100", "16777216", "2097152", "6291456", "104857600", "1",
                   "16777216", "104857600", "2048", "NULL", "NULL", "NULL", "1", "integer"},
                  {"2", "Admin", "15490431", "524287", "1", "4294967296", "31457280", "31457280", "262144000", "8",
                   "4294967296", "26843545600", "16384", "NULL", "NULL", "NULL", "1", "integer"},
                  {"3", "User", "5751976", "485407", "4", "1073741824", "6291456", "16777216", "262144000", "4",
                   "1073741824", "5368709120", "8192", "NULL", "NULL", "NULL", "1", "integer"}}));
    EXPECT_EQ(db.value("PRAGMA foreign_key_check"), "<none>");
}

// A small world: two users, a channel with a room, folders, files, texts and states.
class sql_schema_rows : public ::testing::Test
{
protected:
    // Runs before every test on a new fixture object, so no test sees the rows of another.
    void SetUp() override
    {
        db.create_schema();
        // The ids are fixed because the tests below write them as plain numbers: 1 is alice, 2 is
        // bob. Keys and hashes differ between the two rows.
        db.exec("INSERT INTO user(id, created, dilithium_public_key, ed25519_public_key, hash, hash_base58, "
                "kyber_public_key, name) VALUES"
                "(1, 1, x'd1', x'e1', x'a1', 'A1', x'c1', 'alice'),"
                "(2, 1, x'd2', x'e2', x'a2', 'A2', x'f2', 'bob');");
    }

    memory_db db;
};

TEST_F(sql_schema_rows, deleting_a_user_cascades_and_clears_role_owners_but_keeps_push_tokens)
{
    // User 2 stands on both sides of user_user_state, once as owner and once as the user
    // concerned, so both references have to cascade for the count to reach zero. User 1 holds the
    // same role and must keep it.
    db.exec("INSERT INTO role(id, created, name, owner_id) VALUES(10, 1, 'Mine', 2);"
            "INSERT INTO user_role(role_id, user_id, created) VALUES(3, 2, 1), (3, 1, 1);"
            "INSERT INTO fcm_token(user_id, created, modified, token) VALUES(2, 1, 1, 't');"
            "INSERT INTO user_user_state(owner_id, user_id, muted) VALUES(2, 1, 1), (1, 2, 1);"
            "INSERT INTO user_server_state(owner_id, muted) VALUES(2, 1);"
            "INSERT INTO note(owner_id, created) VALUES(2, 1);"
            "DELETE FROM user WHERE id = 2;");
    // The role outlives its owner: the reference is set to null instead of removing the row.
    EXPECT_EQ(db.value("SELECT owner_id FROM role WHERE id = 10"), "NULL");
    EXPECT_EQ(db.rows("SELECT user_id FROM user_role"), (std::vector<std::vector<std::string>>{{"1"}}));
    // fcm_token does not refer to user by a foreign key, so the token stays; the constraint test
    // also stores one for a user that does not exist.
    EXPECT_EQ(db.count("fcm_token"), 1);
    EXPECT_EQ(db.count("user_user_state"), 0);
    EXPECT_EQ(db.count("user_server_state"), 0);
    EXPECT_EQ(db.count("note"), 0);
}

TEST_F(sql_schema_rows, deleting_a_channel_removes_its_rooms_and_everything_in_them)
{
    // channel and room refer to each other, so the channel goes in without a room, the room then
    // names the channel, and an UPDATE closes the circle. The delete must work through that circle
    // and through the rows two and three levels down.
    db.exec("INSERT INTO channel(id, owner_id, created, name) VALUES(1, 1, 1, 'c');"
            "INSERT INTO room(id, channel_id, owner_id, created, name) VALUES(1, 1, 1, 1, 'r');"
            "UPDATE channel SET room_id = 1;"
            "INSERT INTO room_folder(id, room_id, created, name) VALUES(1, 1, 1, 'f');"
            "INSERT INTO room_file(room_id, folder_id, created, name) VALUES(1, 1, 1, 'x');"
            "INSERT INTO room_text(id, owner_id, room_id, created) VALUES(1, 1, 1, 1);"
            "INSERT INTO room_text_file(owner_id, room_id, text_id, created, name) VALUES(1, 1, 1, 1, 'y');"
            "INSERT INTO room_text_mention(room_id, text_id, user_id, position) VALUES(1, 1, 2, 0);"
            "INSERT INTO user_room_state(owner_id, room_id) VALUES(2, 1);"
            "INSERT INTO channel_role(channel_id, role_id, created) VALUES(1, 1, 1);"
            "INSERT INTO channel_user(channel_id, user_id, created) VALUES(1, 2, 1);"
            "INSERT INTO user_channel_state(owner_id, channel_id) VALUES(2, 1);"
            "DELETE FROM channel WHERE id = 1;");
    for (const auto* table : {"room", "room_folder", "room_file", "room_text", "room_text_file", "room_text_mention",
                              "user_room_state", "channel_role", "channel_user", "user_channel_state"})
        EXPECT_EQ(db.count(table), 0) << table;
    // The channel_role row goes but the seeded role it named stays, as do both users: the cascade
    // runs from parent to child only.
    EXPECT_EQ(db.count("role"), 3);
    EXPECT_EQ(db.count("user"), 2);
}

TEST_F(sql_schema_rows, set_null_references_keep_the_referring_row)
{
    // Three separate deletions: a room that a channel points to, a room text that is quoted, and a
    // direct text that another one names in both quoted_id and text_id.
    db.exec("INSERT INTO channel(id, owner_id, created, name, room_id) VALUES(1, 1, 1, 'c', NULL);"
            "INSERT INTO room(id, channel_id, owner_id, created, name) VALUES(1, NULL, 1, 1, 'r');"
            "UPDATE channel SET room_id = 1;"
            "DELETE FROM room WHERE id = 1;"
            "INSERT INTO room(id, owner_id, created, name) VALUES(2, 1, 1, 'r');"
            "INSERT INTO room_text(id, owner_id, room_id, created) VALUES(1, 1, 2, 1);"
            "INSERT INTO room_text(id, owner_id, room_id, created, quoted_id) VALUES(2, 1, 2, 1, 1);"
            "DELETE FROM room_text WHERE id = 1;"
            "INSERT INTO user_text(id, owner_id, user_id, created) VALUES(1, 1, 2, 1);"
            "INSERT INTO user_text(id, owner_id, user_id, created, quoted_id, text_id) VALUES(2, 1, 2, 1, 1, 1);"
            "INSERT INTO user_text_file(id, owner_id, text_id, user_id, created, name) VALUES(1, 1, 1, 2, 1, 'a');"
            "INSERT INTO user_text_file(id, owner_id, text_id, user_id, created, name, file_id) VALUES(2, 1, 2, 2, 1, 'b', 1);"
            "INSERT INTO user_text_mention(owner_id, text_id, user_id, position) VALUES(1, 1, 2, 0);"
            "DELETE FROM user_text WHERE id = 1;");
    EXPECT_EQ(db.rows("SELECT id, room_id FROM channel"), (std::vector<std::vector<std::string>>{{"1", "NULL"}}));
    EXPECT_EQ(db.rows("SELECT id, quoted_id FROM room_text"), (std::vector<std::vector<std::string>>{{"2", "NULL"}}));
    EXPECT_EQ(db.rows("SELECT id, quoted_id, text_id FROM user_text"),
              (std::vector<std::vector<std::string>>{{"2", "NULL", "NULL"}}));
    // This takes two steps: removing text 1 cascades to its file 1, and the loss of file 1 then
    // clears file_id in file 2, which belongs to the surviving text.
    EXPECT_EQ(db.rows("SELECT id, file_id FROM user_text_file"), (std::vector<std::vector<std::string>>{{"2", "NULL"}}));
    EXPECT_EQ(db.count("user_text_mention"), 0);
}

TEST_F(sql_schema_rows, deleting_a_folder_removes_what_lies_inside_at_every_depth)
{
    // Folders 1, 2 and 3 are nested and 4 stands beside them. Deleting 1 has to reach the file
    // "deep" through two more levels, while "kept" lies in the untouched folder and "top" has no
    // folder at all.
    db.exec("INSERT INTO room(id, owner_id, created, name) VALUES(1, 1, 1, 'r');"
            "INSERT INTO room_folder(id, room_id, created, name) VALUES(1, 1, 1, 'a');"
            "INSERT INTO room_folder(id, room_id, folder_id, created, name) VALUES(2, 1, 1, 1, 'b');"
            "INSERT INTO room_folder(id, room_id, folder_id, created, name) VALUES(3, 1, 2, 1, 'c');"
            "INSERT INTO room_folder(id, room_id, created, name) VALUES(4, 1, 1, 'other');"
            "INSERT INTO room_file(room_id, folder_id, created, name) VALUES(1, 3, 1, 'deep'), (1, 4, 1, 'kept'), (1, NULL, 1, 'top');"
            "DELETE FROM room_folder WHERE id = 1;");
    EXPECT_EQ(db.rows("SELECT id FROM room_folder"), (std::vector<std::vector<std::string>>{{"4"}}));
    EXPECT_EQ(db.rows("SELECT name FROM room_file ORDER BY name"),
              (std::vector<std::vector<std::string>>{{"kept"}, {"top"}}));
}

TEST_F(sql_schema_rows, quantum_and_server_texts_cascade_to_their_attachments_and_members)
{
    // One delete starts at the quantum, above its texts, the other at a server text itself, so
    // both an indirect and a direct parent are covered.
    db.exec("INSERT INTO quantum(id, created) VALUES(77, 1);"
            "INSERT INTO quantum_user(quantum_id, user_id, created) VALUES(77, 1, 1), (77, 2, 1);"
            "INSERT INTO quantum_text(id, owner_id, quantum_id, created) VALUES(1, 1, 77, 1);"
            "INSERT INTO quantum_text_file(owner_id, quantum_id, text_id, created, hash, name) VALUES(1, 77, 1, 1, x'aa', 'n');"
            "INSERT INTO quantum_text_mention(quantum_id, text_id, user_id, position) VALUES(77, 1, 2, 3);"
            "INSERT INTO server_text(id, owner_id, created) VALUES(1, 1, 1);"
            "INSERT INTO server_text_file(owner_id, text_id, created, hash, name) VALUES(1, 1, 1, x'bb', 'n');"
            "INSERT INTO server_text_mention(owner_id, text_id, user_id, position) VALUES(1, 1, 2, 0);"
            "DELETE FROM quantum WHERE id = 77;"
            "DELETE FROM server_text WHERE id = 1;");
    for (const auto* table : {"quantum_user", "quantum_text", "quantum_text_file", "quantum_text_mention",
                              "server_text_file", "server_text_mention"})
        EXPECT_EQ(db.count(table), 0) << table;
}

// The weights the schema keeps beside the channel tree and the notes, and the same counted
// afresh from the rows: equal after every kind of change, a removal by cascade and a change
// rolled back included, and made right for a database that had rows before it had them.
TEST_F(sql_schema_rows, weight_totals_follow_every_change_of_their_rows)
{
    using test::notes_counted_sql, test::notes_kept_sql, test::tree_counted_sql, test::tree_kept_sql;
    const std::string& tree_kept = tree_kept_sql;
    const std::string& tree_counted = tree_counted_sql;
    const std::string& notes_kept = notes_kept_sql;
    const std::string& notes_counted = notes_counted_sql;

    // The steps build on one another and cannot be reordered: room 1 moves to channel 2 before
    // that channel is deleted, and note 2 changes owner before it is removed. Each sql may hold
    // several statements.
    const struct
    {
        const char* name;
        const char* sql;
    } steps[] = {
        {"channels", "INSERT INTO channel(id, owner_id, created, name, glyph) VALUES(1, 1, 1, 'one', 'g'), "
                     "(2, 2, 1, 'two', zeroblob(300))"},
        {"rooms, one without a channel",
         "INSERT INTO room(id, channel_id, owner_id, created, name, description) VALUES(1, 1, 1, 1, 'r1', 'd'), "
         "(2, 1, 2, 1, 'r2', NULL), (3, 2, 2, 1, 'r3', 'dd'), (4, NULL, 1, 1, 'r4', 'ddd')"},
        {"a channel's texts edited", "UPDATE channel SET glyph = NULL, image_hash = zeroblob(64) WHERE id = 1"},
        {"a room's texts edited", "UPDATE room SET name = 'longer name', category = 'c' WHERE id = 2"},
        {"a room moved to another channel", "UPDATE room SET channel_id = 2 WHERE id = 1"},
        {"an edit of no text", "UPDATE room SET status = 3, modified = 9 WHERE id = 3"},
        {"a room removed", "DELETE FROM room WHERE id = 4"},
        {"a change rolled back", "SAVEPOINT s; INSERT INTO room(channel_id, owner_id, created, name) VALUES(1, 1, 1, "
                                 "'gone'); UPDATE channel SET name = 'other' WHERE id = 2; ROLLBACK TO s; RELEASE s"},
        {"a channel removed with its rooms", "DELETE FROM channel WHERE id = 2"},
        {"notes", "INSERT INTO note(id, owner_id, created, name, text, signature) VALUES(1, 1, 1, 'n', 'text', "
                  "zeroblob(64)), (2, 2, 1, NULL, 'other', NULL), (3, 2, 1, 'x', NULL, NULL)"},
        {"note files", "INSERT INTO note_file(id, note_id, owner_id, created, hash, name, cipher_text) VALUES(1, 1, 1, "
                       "1, zeroblob(64), 'f', NULL), (2, 2, 2, 1, zeroblob(64), 'g', zeroblob(100)), (3, 2, 2, 1, "
                       "zeroblob(64), 'h', NULL)"},
        {"a note edited", "UPDATE note SET text = NULL, cipher_text = zeroblob(500), description = 'd' WHERE id = 2"},
        {"a file renamed", "UPDATE note_file SET name = 'longer', image_hash = zeroblob(64) WHERE id = 1"},
        {"a note and its files given to another owner", "UPDATE note SET owner_id = 1 WHERE id = 2; UPDATE note_file "
                                                         "SET owner_id = 1, name = 'moved' WHERE note_id = 2"},
        {"a file removed", "DELETE FROM note_file WHERE id = 3"},
        {"a note removed with its files", "DELETE FROM note WHERE id = 2"},
        {"a user removed with its channels, rooms, notes and files",
         "INSERT INTO channel(id, owner_id, created, name) VALUES(5, 2, 1, 'late'); INSERT INTO room(channel_id, "
         "owner_id, created, name) VALUES(5, 1, 1, 'in late'), (1, 2, 1, 'in one'); INSERT INTO note(id, owner_id, "
         "created, text) VALUES(7, 2, 1, 't'); INSERT INTO note_file(note_id, owner_id, created, hash, name) VALUES(7, "
         "2, 1, zeroblob(64), 'f'); DELETE FROM user WHERE id = 2"},
    };
    // With no channels or rooms yet, the kept total must already agree with a count over nothing.
    EXPECT_EQ(db.rows(tree_kept), db.rows(tree_counted)) << "an empty tree";
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        db.exec(step.sql);
        // Both pairs are compared after each step, even when it touches only one side, so a
        // trigger that disturbs the other total shows at the step that caused it. The rolled back
        // step passes because trigger writes belong to the same savepoint as the change that fired
        // them.
        EXPECT_EQ(db.rows(tree_kept), db.rows(tree_counted));
        EXPECT_EQ(db.rows(notes_kept), db.rows(notes_counted));
    }
    // Two empty results would also be equal, so the row counts show that the comparisons had
    // something to compare.
    EXPECT_EQ(db.rows(tree_kept).size(), 2u) << "the whole tree and the one channel left";
    EXPECT_EQ(db.rows(notes_kept).size(), 1u);

    // A database made before them: its rows weighed once when the tables are made.
    for (const auto& trigger : db.rows("SELECT name FROM sqlite_master WHERE type = 'trigger'"))
        db.exec("DROP TRIGGER " + trigger[0]);
    // The triggers had to go first: they sit on the channel, room and note tables, so dropping the
    // weight tables alone would leave them behind, and the inserts below would fail on a missing
    // table.
    db.exec("DROP TABLE channel_tree_weight; DROP TABLE note_weight;");
    // Nothing weighs these rows as they are inserted, so only the scripts run next can account for
    // them.
    db.exec("INSERT INTO room(channel_id, owner_id, created, name, glyph) VALUES(1, 1, 1, 'before', 'gg');"
            "INSERT INTO note(owner_id, created, name) VALUES(1, 1, 'before')");
    db.exec(sql_schema_script("channel_tree_weight"));
    db.exec(sql_schema_script("note_weight"));
    EXPECT_EQ(db.rows(tree_kept), db.rows(tree_counted));
    EXPECT_EQ(db.rows(notes_kept), db.rows(notes_counted));
    // The deletion also cascades to the channel's rooms, so the totals can match afterwards only
    // if the scripts put the triggers back as well as weighing the old rows.
    db.exec("DELETE FROM channel WHERE id = 1");
    EXPECT_EQ(db.rows(tree_kept), db.rows(tree_counted)) << "the triggers made again with them";
}

TEST_F(sql_schema_rows, constraints_refuse_what_they_should_and_only_that)
{
    // Parents for the cases below: room 1, whose name is tried again in capitals, and quantum 5.
    db.exec("INSERT INTO room(id, owner_id, created, name) VALUES(1, 1, 1, 'Lobby');"
            "INSERT INTO quantum(id, created) VALUES(5, 1);");
    struct row_case
    {
        const char* name;
        const char* sql;
        // True if the database must report an error. The accepted cases are as important: they
        // show that a constraint is no wider than intended.
        bool refused;
    };
    // A row quoting itself satisfies its own foreign key, so another constraint has to refuse it.
    // The nonce cases differ only in the folder: SQLite treats nulls in a unique key as distinct,
    // so two top-level files may share nonce 7, while two files in folder 3 may not. 'ADMIN'
    // clashes with the seeded role 'Admin'.
    const row_case cases[] = {
        {"room text quoting itself", "INSERT INTO room_text(id, owner_id, room_id, created, quoted_id) VALUES(9, 1, 1, 1, 9)", true},
        {"direct text quoting itself", "INSERT INTO user_text(id, owner_id, user_id, created, quoted_id) VALUES(9, 1, 2, 1, 9)", true},
        {"quantum text quoting itself", "INSERT INTO quantum_text(id, owner_id, quantum_id, created, quoted_id) VALUES(9, 1, 5, 1, 9)", true},
        {"role name differing in case", "INSERT INTO role(created, name) VALUES(1, 'ADMIN')", true},
        {"room name differing in case", "INSERT INTO room(owner_id, created, name) VALUES(1, 1, 'LOBBY')", false},
        {"mention of a missing user", "INSERT INTO quantum_text_mention(quantum_id, text_id, user_id, position) VALUES(5, 1, 99, 0)", true},
        {"same nonce, top-level files", "INSERT INTO room_file(room_id, owner_id, nonce, created, name) VALUES(1, 1, 7, 1, 'a'), (1, 1, 7, 1, 'b')", false},
        {"same nonce, same folder", "INSERT INTO room_folder(id, room_id, created, name) VALUES(3, 1, 1, 'f');"
                                    "INSERT INTO room_file(room_id, owner_id, folder_id, nonce, created, name) VALUES(1, 1, 3, 7, 1, 'a'), (1, 1, 3, 7, 1, 'b')", true},
        {"second config row with id 1", "INSERT INTO config(id, created) VALUES(1, 1)", true},
        {"push token twice for a user", "INSERT INTO fcm_token(user_id, created, modified, token) VALUES(1, 1, 1, 't'), (1, 1, 1, 't')", true},
        {"push token of a missing user", "INSERT INTO fcm_token(user_id, created, modified, token) VALUES(99, 1, 1, 't')", false},
        {"push token without modified", "INSERT INTO fcm_token(user_id, created, token) VALUES(1, 1, 'u')", true},
        {"blacklisted hash twice", "INSERT INTO user_blacklist(created, hash) VALUES(1, x'01'), (2, x'01')", true},
        {"channel without a name", "INSERT INTO channel(owner_id, created) VALUES(1, 1)", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Gives each case the same starting rows. Without it, an accepted row, or the folder
        // inserted before a refused file, would remain for the next case.
        db.exec("SAVEPOINT t;");
        EXPECT_EQ(!db.try_exec(c.sql).empty(), c.refused);
        // ROLLBACK TO undoes the changes but leaves the savepoint open; RELEASE then closes it, so
        // the next case does not nest inside this one.
        db.exec("ROLLBACK TO t; RELEASE t;");
    }
    db.exec("INSERT INTO channel(owner_id, created, name) VALUES(1, 1, 'c')");
    // An omitted secret defaults to 0 for a channel, whereas the seeded config row holds 1.
    EXPECT_EQ(db.value("SELECT secret FROM channel"), "0");
}

} // namespace
} // namespace tav
