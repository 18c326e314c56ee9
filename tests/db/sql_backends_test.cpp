// The generic row operations and the builder's insert-ignore and upsert wordings, run as one
// script on SQLite and on MariaDB: both must give the same answers and leave the same rows.
#include "core/hex.h"
#include "core/temp_folder.h"
#include "db/mariadb/maria_test_server.h"
#include "db/sql_connection.h"
#include "db/sql_connection_proxy.h"
#include "db/sql_bind.h"
#include "db/sql_exception.h"
#include "db/sql_factory.h"
#include "db/sql_statement.h"
#include "db/sql_text.h"
#include "db/sql_read.h"
#include "db/sql_write.h"
#include "db/sqlite/sqlite_connection_pool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <sstream>

namespace tav {
namespace {

// Text is written as hex with its blob flag, so unprintable bytes show and a string differs from a
// blob with the same content: "a" gives 61 (0), the three-byte hash gives 000102 (1).
std::string text(const sql_variant& value)
{
    std::ostringstream out;
    // A text variant holds either a string of its own or a view, and the tag decides which get
    // fits.
    if (value.is_text())
        out << to_hex(value.tag() == sql_tag::string ? std::string_view(value.get<std::string>())
                                                     : value.get<std::string_view>())
            << " (" << value.blob() << ")";
    else
        out << value;
    return out.str();
}

// Takes the counts, flags and plain strings; for a sql_variant the overload above is the better
// match.
template <typename T>
std::string text(const T& value)
{
    std::ostringstream out;
    out << value;
    return out.str();
}

// Every answer in order, then the rows left in the order of their ids (the ids themselves
// differ: MariaDB spends one on every refused or ignored insert).
std::vector<std::string> run_script(sql_connection* c)
{
    std::vector<std::string> log;
    const auto note = [&](const char* step, const auto& value) { log.push_back(std::string(step) + ": " + text(value)); };
    // The length is given because the first byte is zero and would end the literal; true marks the
    // value as a blob.
    const sql_variant hash(std::string("\0\1\2", 3), true);

    // sql_insert answers with the id of the new row, hence 1 and then 2, whereas the ignore and
    // upsert calls below answer with a count of rows.
    note("insert a", sql_insert(c, "items", {{sql_variant("a"), "name"}, {hash, "hash"}, {std::int64_t{5}, "score"}}));
    note("insert b", sql_insert(c, "items", {{sql_variant("b"), "name"}, {nullptr, "hash"}, {nullptr, "score"}}));
    try
    {
        sql_insert_column(c, "items", {sql_variant("a"), "name"});
        // Reached only if the unique name was not enforced; the log then differs from the expected
        // list.
        note("insert a again", "accepted");
    }
    catch (const sql_exception&)
    {
        note("insert a again", "refused");
    }
    note("ignore a", sql_insert_ignore(c, "items", {{sql_variant("a"), "name"}, {std::int64_t{9}, "score"}}));
    note("ignore c", sql_insert_ignore(c, "items", {{sql_variant("c"), "name"}, {std::int64_t{1}, "score"}}));
    note("ignore column c", sql_insert_ignore_column(c, "items", {sql_variant("c"), "name"}));
    // Both backends must answer 1 whether the row was inserted or updated, although MariaDB's own
    // count for a row updated by an upsert is 2.
    note("upsert a", sql_upsert(c, "items", {{sql_variant("a"), "name"}, {std::int64_t{7}, "score"}}));
    note("upsert d", sql_upsert(c, "items", {{sql_variant("d"), "name"}, {nullptr, "score"}}));
    {
        // The upsert wording with RETURNING: the stored row comes back, inserted or updated.
        const std::vector<sql_column_value> values{{sql_variant("a"), "name"}, {std::int64_t{6}, "score"}};
        const auto sql = sql_upsert_returning_text(c, "items", "name, score", values);
        auto statement = sql_prepare_statement(c, sql);
        // The values are bound twice, once for the insert part and once for the update part: the
        // inner call returns the position where the second group of placeholders begins.
        sql_bind_values_at(statement, values, sql_bind_values(statement, values));
        statement->run();
        const auto row = sql_fetch_row(statement);
        note("upsert returning a", row ? row->get_string("name") + " " + text(row->get("score")) : "no row");
    }
    note("touch b", sql_insert_or_touch(c, "items", {{sql_variant("b"), "name"}}));
    // b was inserted without a modified value, so anything above 0 comes from the touch. Only the
    // comparison is logged, because the expected list cannot know the stored number.
    note("b touched", select_uint64_by(c, "items", "modified", {sql_variant("b"), "name"}) > 0);
    note("touch e", sql_insert_or_touch_column(c, "items", {sql_variant("e"), "name"}));
    note("update c", sql_update_where(c, "items", {{std::int64_t{3}, "score"}}, {sql_variant("c"), "name"}));
    // Writes the 3 that is already there and must still count 1: the answer is rows matched, not
    // rows changed. MariaDB counts only changed rows unless the connection asks for found rows.
    note("update c again", sql_update_where(c, "items", {{std::int64_t{3}, "score"}}, {sql_variant("c"), "name"}));
    note("update none", sql_update_column_where(c, "items", {std::int64_t{1}, "score"}, {sql_variant("z"), "name"}));
    note("clear hash", sql_update_column_where(c, "items", {nullptr, "hash"}, {sql_variant("a"), "name"}));
    note("count", sql_count(c, "items"));
    // A null condition has to become IS NULL, since "= NULL" matches nothing in SQL. It finds b, d
    // and e, which never got a score.
    note("count no score", sql_count_where(c, "items", {nullptr, "score"}));
    note("exists a", sql_exists_where(c, "items", {sql_variant("a"), "name"}));
    note("exists z", sql_exists_where(c, "items", {sql_variant("z"), "name"}));
    note("score of a", select_uint64_by(c, "items", "score", {sql_variant("a"), "name"}));
    note("name of 3", select_string_by(c, "items", "name", {std::int64_t{3}, "score"}));
    // Takes away b, d and e, so only a and c are left for the steps below.
    note("remove no score", sql_remove_where(c, "items", {nullptr, "score"}));
    // Both conditions must hold for a row to be changed, and only c has that name and the score 3.
    note("set hash", sql_update_where_all(c, "items", {{hash, "hash"}},
                                          {{sql_variant("c"), "name"}, {std::int64_t{3}, "score"}}));

    auto rows = sql_select_rows(c, "items", "id, name, hash, score");
    std::sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a->get_uint64("id") < b->get_uint64("id"); });
    for (const auto& row : rows)
        log.push_back("row " + text(row->get("name")) + " " + text(row->get("hash")) + " " + text(row->get("score")));
    note("remove all", sql_remove_all(c, "items"));
    return log;
}

// Compared as a whole and in order, so a step added to the script needs its line here in the same
// place. The score of a shows how the steps build on each other: 5 from the insert, 9 ignored, 7
// from the upsert, then 6 from the upsert with RETURNING.
const std::vector<std::string> expected = {
    "insert a: 1",
    "insert b: 2",
    "insert a again: refused",
    "ignore a: 0",
    "ignore c: 1",
    "ignore column c: 0",
    "upsert a: 1",
    "upsert d: 1",
    "upsert returning a: a 6",
    "touch b: 1",
    "b touched: 1",
    "touch e: 1",
    "update c: 1",
    "update c again: 1",
    "update none: 0",
    "clear hash: 1",
    "count: 5",
    "count no score: 3",
    "exists a: 1",
    "exists z: 0",
    "score of a: 6",
    "name of 3: c",
    "remove no score: 3",
    "set hash: 1",
    "row 61 (0) nullptr 6",
    "row 63 (0) 000102 (1) 3",
    "remove all: 2",
};

TEST(sql_backends_test, sqlite_runs_the_script)
{
    test::temp_folder folder;
    auto pool = std::make_shared<sqlite_connection_pool>();
    pool->set_path(folder.path() / "tavrine_server.db");
    sql_set_pool(pool);
    {
        sql_connection_proxy lease;
        lease->execute("CREATE TABLE items (id INTEGER PRIMARY KEY, name TEXT NOT NULL UNIQUE, hash BLOB, "
                       "score INTEGER, modified INTEGER)");
        EXPECT_EQ(run_script(lease.get()), expected);
    }
    // Unsets the global pool, which would otherwise go on pointing later tests at a folder that is
    // removed with this test.
    sql_set_pool(std::shared_ptr<sql_connection_pool>());
}

using maria_backend_test = test::maria_test;

TEST_F(maria_backend_test, mariadb_runs_the_same_script)
{
    // A temporary table is seen only by the connection that made it and goes away with it, so the
    // fixed name cannot clash with another session, and the script has to run on this same
    // connection. VARBINARY lets the hash come back as a blob, as in SQLite.
    connection->execute("CREATE TEMPORARY TABLE items (id BIGINT AUTO_INCREMENT PRIMARY KEY, name VARCHAR(40) NOT NULL "
                        "UNIQUE, hash VARBINARY(64), score BIGINT, modified BIGINT)");
    EXPECT_EQ(run_script(connection), expected);
}

} // namespace
} // namespace tav
