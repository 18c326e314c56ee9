// The stored-file checks consult every column of the schema that names a stored file, each by
// its own index, and a failed read raises instead of answering "not referenced".
#include "db/table/file_reference_table.h"

#include "db/mariadb/maria_test_server.h"
#include "db/sql_statement.h"
#include "db/sqlite/sqlite_exception.h"
#include "table_fixture.h"

#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace tav {
namespace {

class file_reference_table_test : public test::table_fixture
{
protected:
    void SetUp() override
    {
        table_fixture::SetUp();
        // One row in every table that holds a file or image hash, all hashes NULL except
        // the NOT NULL file hashes, which hold an unrelated value.
        db->execute(R"sql(
            INSERT INTO room(id, owner_id, created, name) VALUES(1, 1, 1, 'r');
            INSERT INTO room_folder(id, room_id, created, name) VALUES(1, 1, 1, 'f');
            INSERT INTO room_file(room_id, created, name) VALUES(1, 1, 'x');
            INSERT INTO room_text(id, owner_id, room_id, created) VALUES(1, 1, 1, 1);
            INSERT INTO room_text_file(owner_id, room_id, text_id, created, name) VALUES(1, 1, 1, 1, 'x');
            INSERT INTO user_text(id, owner_id, user_id, created) VALUES(1, 1, 2, 1);
            INSERT INTO user_text_file(owner_id, text_id, user_id, created, name) VALUES(1, 1, 2, 1, 'x');
            INSERT INTO note(id, owner_id, created) VALUES(1, 1, 1);
            INSERT INTO note_file(note_id, owner_id, created, name) VALUES(1, 1, 1, 'x');
            INSERT INTO quantum(id, created) VALUES(1, 1);
            INSERT INTO quantum_text(id, owner_id, quantum_id, created) VALUES(1, 1, 1, 1);
            INSERT INTO quantum_text_file(owner_id, quantum_id, text_id, created, hash, name) VALUES(1, 1, 1, 1, x'00', 'x');
            INSERT INTO server_text(id, owner_id, created) VALUES(1, 1, 1);
            INSERT INTO server_text_file(owner_id, text_id, created, hash, name) VALUES(1, 1, 1, x'00', 'x');
            UPDATE user SET image_hash = NULL;
        )sql");
    }

    // Every BLOB column named hash or ending in _hash, as the schema declares it now.
    std::set<std::pair<std::string, std::string>> schema_hash_columns()
    {
        const auto query = sql_prepare_query(
            db, "SELECT m.name, c.name FROM sqlite_master AS m, pragma_table_info(m.name) AS c "
                "WHERE m.type = 'table' AND c.type = 'BLOB' AND (c.name = 'hash' OR c.name LIKE '%\\_hash' ESCAPE '\\')");
        query->run();
        std::set<std::pair<std::string, std::string>> columns;
        while (query->next())
            columns.emplace(query->get_string(0), query->get_string(1));
        return columns;
    }
};

// Embedded zero and high bytes: compared as bytes, whole.
const std::string hash{"\x5e\x00\xff\x10\x20\x30\x40\x50", 8};

// Columns that hold a user's identity, not a stored file.
const std::set<std::pair<std::string, std::string>> identity_columns = {
    {"user", "hash"}, {"user_blacklist", "hash"}, {"user_whitelist", "hash"}};

struct column_case
{
    const char* table;
    const char* column;
    bool file; // the file check answers for it; otherwise the image check
};

const column_case columns[] = {
    {"room_file", "hash", true},
    {"room_text_file", "hash", true},
    {"user_text_file", "hash", true},
    {"note_file", "hash", true},
    {"quantum_text_file", "hash", true},
    {"server_text_file", "hash", true},
    {"channel", "image_hash", false},
    {"config", "image_hash", false},
    {"config", "icon_hash", false},
    {"note", "image_hash", false},
    {"note_file", "image_hash", false},
    {"quantum_text_file", "image_hash", false},
    {"room", "image_hash", false},
    {"room_file", "image_hash", false},
    {"room_folder", "image_hash", false},
    {"room_text_file", "image_hash", false},
    {"server_text_file", "image_hash", false},
    {"user", "image_hash", false},
    {"user_text_file", "image_hash", false},
};

TEST_F(file_reference_table_test, every_hash_column_of_the_schema_is_checked)
{
    auto expected = schema_hash_columns();
    for (const auto& identity : identity_columns)
        expected.erase(identity);
    std::set<std::pair<std::string, std::string>> checked;
    for (const auto& c : columns)
        checked.emplace(c.table, c.column);
    // A new hash column in the schema must be added to the checks and to this table.
    EXPECT_EQ(checked, expected);
}

TEST_F(file_reference_table_test, a_hash_in_any_one_column_keeps_the_file)
{
    EXPECT_FALSE(hash_is_referenced(db, hash));
    EXPECT_FALSE(image_hash_is_referenced(db, hash));

    for (const auto& c : columns) {
        SCOPED_TRACE(std::string{c.table} + "." + c.column);
        const std::string table = c.table;
        const std::string column = c.column;
        const std::string update = "UPDATE " + table + " SET " + column + " = ?";
        const auto statement = sql_prepare_statement(db, update);
        statement->bind_blob(hash);
        statement->execute();

        EXPECT_EQ(hash_is_referenced(db, hash), c.file);
        EXPECT_EQ(image_hash_is_referenced(db, hash), !c.file);
        // The pooled forms see the same (the lease holds no transaction).
        EXPECT_EQ(hash_is_referenced(hash) || image_hash_is_referenced(hash), true);

        // The same bytes bound as text never match a blob.
        EXPECT_FALSE(hash_is_referenced(db, "other") || image_hash_is_referenced(db, "other"));

        const bool not_null = c.file && (table == "quantum_text_file" || table == "server_text_file");
        db->execute("UPDATE " + table + " SET " + column + (not_null ? " = x'00'" : " = NULL"));
    }
}

// Each column is asked by its index, so a removal's check costs the same however many rows
// the tables hold.
TEST_F(file_reference_table_test, every_checked_column_is_searched_by_its_own_index)
{
    for (const auto& c : columns) {
        const std::string table = c.table;
        const std::string column = c.column;
        SCOPED_TRACE(table + "." + column);
        const auto query =
            sql_prepare_query(db, "EXPLAIN QUERY PLAN SELECT 1 FROM " + table + " WHERE " + column + " = ?");
        query->run();
        std::string plan;
        while (query->next())
            plan += query->get_string(3);
        EXPECT_NE(plan.find("INDEX idx_" + table + "_" + column + " (" + column + "=?)"), std::string::npos) << plan;
    }
}

// The branches of the held check: the table, and the caller's key it asks with the digest.
struct held_case
{
    const char* table;
    const char* key;
};

const held_case held_branches[] = {
    {"room_file", "owner_id"},         {"room_text_file", "owner_id"},   {"user_text_file", "owner_id"},
    {"note_file", "owner_id"},         {"quantum_text_file", "owner_id"}, {"server_text_file", "owner_id"},
    {"room_file", "room_id"},          {"room_text_file", "room_id"},
};

// The plan's lines that read a table (a SEARCH or a SCAN of one), in their order.
std::vector<std::string> table_reads(sql_connection* connection, const std::string& sql)
{
    const auto query = sql_prepare_query(connection, "EXPLAIN QUERY PLAN " + sql);
    query->run();
    std::vector<std::string> reads;
    while (query->next()) {
        const std::string detail = query->get_string(3);
        if (detail.starts_with("SEARCH ") || (detail.starts_with("SCAN ") && detail != "SCAN CONSTANT ROW"))
            reads.push_back(detail);
    }
    return reads;
}

// Each branch of the held check is searched by the caller's key and the digest together, so
// that rows of other users naming the digest are never read: the check takes as long for a
// digest a thousand others hold as for one nobody does.
TEST_F(file_reference_table_test, every_branch_of_the_held_check_is_searched_by_the_callers_key_and_the_digest)
{
    // Many rows of other users, and of another room, naming the digest.
    db->execute("INSERT INTO room(id, owner_id, created, name) VALUES(2, 1, 1, 'other')");
    for (int i = 0; i < 200; ++i) {
        const std::string owner = i % 2 == 0 ? "2" : "4";
        db->execute("INSERT INTO room_file(room_id, owner_id, created, name, hash) VALUES(2, " + owner + ", 1, 'y" +
                    std::to_string(i) + "', x'5e00ff')");
        db->execute("INSERT INTO server_text_file(owner_id, text_id, created, hash, name) VALUES(" + owner +
                    ", 1, 1, x'5e00ff', 'y')");
    }
    const auto reads = table_reads(db, hash_is_held_sql());
    std::vector<std::string> expected;
    for (const auto& branch : held_branches) {
        const std::string table = branch.table;
        const std::string key = branch.key;
        expected.push_back("SEARCH " + table + " USING COVERING INDEX idx_" + table + "_" + key + "_hash (" + key +
                           "=? AND hash=?)");
    }
    EXPECT_EQ(reads, expected);

    // And it answers for the caller alone: the owner, or a reader of the room.
    const std::string named("\x5e\x00\xff", 3);
    EXPECT_TRUE(hash_is_held(db, named, 2, 0));
    EXPECT_TRUE(hash_is_held(db, named, 1, 2));
    EXPECT_FALSE(hash_is_held(db, named, 1, 1));
}

TEST_F(file_reference_table_test, a_failed_read_raises_instead_of_answering_no)
{
    db->execute("PRAGMA foreign_keys = OFF; DROP TABLE note_file;");
    EXPECT_THROW(hash_is_referenced(db, hash), sqlite_exception);
    EXPECT_THROW(image_hash_is_referenced(db, hash), sqlite_exception);
}

// MariaDB's wording: the indexes on a digest's 64 bytes (it indexes a BLOB only by a prefix),
// each made once, and the held check searched by them. On temporary tables of the checked
// columns, which only this connection sees.
class file_reference_indexes_maria : public test::maria_test
{
protected:
    void SetUp() override
    {
        maria_test::SetUp();
        if (!pool)
            return;
        for (const auto& c : columns)
            tables[c.table].push_back(c.column);
        for (const auto& branch : held_branches)
            keys[branch.table].push_back(branch.key);
        for (const auto& [table, checked] : tables) {
            std::string create = "CREATE TEMPORARY TABLE " + table + " (id BIGINT PRIMARY KEY AUTO_INCREMENT";
            if (const auto named_by = keys.find(table); named_by != keys.end())
                for (const auto& key : named_by->second)
                    create += ", " + key + " BIGINT";
            for (const auto& column : checked)
                create += ", " + column + " BLOB";
            connection->execute(create + ")");
        }
    }

    void TearDown() override
    {
        if (pool)
            for (const auto& [table, checked] : tables)
                connection->execute("DROP TEMPORARY TABLE " + table);
        maria_test::TearDown();
    }

    // The index's columns in order, each with the length of its prefix (0 for the whole).
    std::vector<std::pair<std::string, std::uint64_t>> index_columns(const std::string& table, const std::string& index)
    {
        const auto query = sql_prepare_query(connection, "SHOW INDEX FROM " + table);
        query->run();
        std::vector<std::pair<std::string, std::uint64_t>> found;
        while (query->next())
            if (query->get_string(2) == index)
                found.emplace_back(query->get_string(4), query->is_null(7) ? 0 : query->get_uint64(7));
        return found;
    }

    std::map<std::string, std::vector<std::string>> tables;
    std::map<std::string, std::vector<std::string>> keys;
};

TEST_F(file_reference_indexes_maria, are_made_on_the_digest_and_only_where_missing)
{
    create_file_reference_indexes(connection);
    create_file_reference_indexes(connection);
    for (const auto& c : columns) {
        const std::string table = c.table;
        const std::string column = c.column;
        SCOPED_TRACE(table + "." + column);
        EXPECT_EQ(index_columns(table, "idx_" + table + "_" + column),
                  (std::vector<std::pair<std::string, std::uint64_t>>{{column, 64}}));
    }
    for (const auto& branch : held_branches) {
        const std::string table = branch.table;
        const std::string key = branch.key;
        SCOPED_TRACE(table + "." + key);
        EXPECT_EQ(index_columns(table, "idx_" + table + "_" + key + "_hash"),
                  (std::vector<std::pair<std::string, std::uint64_t>>{{key, 0}, {"hash", 64}}));
    }
}

// Each branch of the held check reads its table by the caller's key and the digest.
TEST_F(file_reference_indexes_maria, every_branch_of_the_held_check_is_searched_by_the_callers_key_and_the_digest)
{
    create_file_reference_indexes(connection);
    // Rows of others naming the digest, so that no table is read as empty or constant.
    for (const auto& [table, named_by] : keys) {
        std::string insert = "INSERT INTO " + table + "(";
        for (const auto& key : named_by)
            insert += key + ", ";
        insert += "hash) VALUES ";
        for (int i = 0; i < 50; ++i) {
            insert += i == 0 ? "(" : ", (";
            for (std::size_t k = 0; k < named_by.size(); ++k)
                insert += std::to_string(2 + i % 5) + ", ";
            insert += i % 2 == 0 ? "x'5e00ff')" : "x'" + std::to_string(10 + i) + "')";
        }
        connection->execute(insert);
    }
    const auto query = sql_prepare_statement(connection, "EXPLAIN " + hash_is_held_sql());
    for (std::size_t i = 0; i < std::size(held_branches); ++i) {
        query->bind(std::uint64_t{1});
        query->bind_blob(std::string("\x5e\x00\xff", 3));
    }
    query->run();
    std::multiset<std::pair<std::string, std::string>> reads;
    // Rows that name a table: the outer select reads none.
    while (query->next())
        if (!query->is_null(2) && !query->get_string(2).empty())
            reads.emplace(query->get_string(2), query->is_null(5) ? "" : query->get_string(5));
    std::multiset<std::pair<std::string, std::string>> expected;
    for (const auto& branch : held_branches)
        expected.emplace(branch.table, std::string("idx_") + branch.table + "_" + branch.key + "_hash");
    EXPECT_EQ(reads, expected);
}

} // namespace
} // namespace tav
