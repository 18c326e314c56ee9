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

TEST_F(file_reference_table_test, a_failed_read_raises_instead_of_answering_no)
{
    db->execute("PRAGMA foreign_keys = OFF; DROP TABLE note_file;");
    EXPECT_THROW(hash_is_referenced(db, hash), sqlite_exception);
    EXPECT_THROW(image_hash_is_referenced(db, hash), sqlite_exception);
}

// MariaDB's wording: the indexes on a digest's 64 bytes (it indexes a BLOB only by a prefix),
// each made once. On temporary tables of the checked columns, which only this connection sees.
class file_reference_indexes_maria : public test::maria_test
{
};

TEST_F(file_reference_indexes_maria, are_made_on_the_digest_and_only_where_missing)
{
    std::map<std::string, std::vector<std::string>> tables;
    for (const auto& c : columns)
        tables[c.table].push_back(c.column);
    for (const auto& [table, checked] : tables) {
        std::string create = "CREATE TEMPORARY TABLE " + table + " (id BIGINT PRIMARY KEY";
        for (const auto& column : checked)
            create += ", " + column + " BLOB";
        connection->execute(create + ")");
    }
    create_file_reference_indexes(connection);
    create_file_reference_indexes(connection);
    for (const auto& c : columns) {
        const std::string table = c.table;
        const std::string column = c.column;
        SCOPED_TRACE(table + "." + column);
        const auto query = sql_prepare_query(connection, "SHOW INDEX FROM " + table);
        query->run();
        std::vector<std::pair<std::string, std::uint64_t>> found;
        while (query->next())
            if (query->get_string(2) == "idx_" + table + "_" + column)
                found.emplace_back(query->get_string(4), query->get_uint64(7));
        EXPECT_EQ(found, (std::vector<std::pair<std::string, std::uint64_t>>{{column, 64}}));
    }
    for (const auto& [table, checked] : tables)
        connection->execute("DROP TEMPORARY TABLE " + table);
}

} // namespace
} // namespace tav
