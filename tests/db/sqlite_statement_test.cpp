/*
 * Covers prepared statements and queries: binding values, stepping through rows, reading columns,
 * and what happens on NULL, on missing rows and on failure. Most value checks make a round trip
 * through the fixture's table, going in by a bound INSERT and coming back by a SELECT. The tests
 * also pin the order a statement needs: bind, execute or step, then reset before binding again.
 */
#include "core/global_entity.h"
#include "core/log_component.h"
#include "core/shared_entity.h"
#include "core/file_util.h"
#include "core/temp_folder.h"
#include "db/sql_bind.h"
#include "db/sql_column.h"
#include "db/sql_factory.h"
#include "db/sql_statement.h"
#include "db/sqlite/sqlite_connection.h"
#include "db/sqlite/sqlite_exception.h"

#include <gtest/gtest.h>

#include <climits>
#include <functional>

namespace tav {
namespace {

// Gives each test a fresh database with one table, whose single free column takes values of every
// kind.
class sqlite_statement_test : public ::testing::Test
{
protected:
    void SetUp() override
    {
        connection.open(folder / "test.db");
        // Column v has no declared type, so SQLite converts nothing on the way in and a value
        // keeps the storage class it was bound with.
        connection.execute("CREATE TABLE t(id INTEGER PRIMARY KEY, v)");
    }

    // Stores one value through `bind` and reads the row back.
    std::shared_ptr<sql_query> store(const std::function<void(sql_statement&)>& bind)
    {
        // Leaves the table empty, so the SELECT below can only find the row stored now.
        connection.execute("DELETE FROM t");
        {
            auto insert = sql_prepare_statement(&connection, "INSERT INTO t(v) VALUES(?)");
            bind(*insert);
            EXPECT_EQ(insert->execute(), 1);
        }
        auto query = sql_prepare_query(&connection, "SELECT v FROM t");
        query->run();
        EXPECT_TRUE(query->next());
        // The query is handed over standing on its row, so callers read columns without calling
        // next().
        return query;
    }

    // Declared before the connection, so it is destroyed after it: the database is closed before
    // its folder goes.
    test::temp_folder folder;
    sqlite_connection connection;
};

TEST_F(sqlite_statement_test, every_value_kind_binds_and_reads_back)
{
    // Three bytes with a NUL in the middle and none at the end. Read as a C string it is "a"; with
    // its length given it keeps all three.
    const char embedded[] = {'a', '\0', 'b'};
    const std::string_view with_nul(embedded, 3);
    // The length is needed: the first byte is NUL, and without a length the string would be empty.
    const std::string bytes("\x00\xff\x10", 3);
    struct row
    {
        const char* name;
        std::function<void(sql_statement&)> bind;
        // SQLite's storage classes: 1 integer, 2 float, 3 text, 4 blob, 5 null.
        int type;
        std::function<void(sql_query&)> check;
        sql_variant variant;
    };
    // Unsigned values are stored by their bits as signed ones, so the largest uint32 and uint64
    // both come back as -1 in the variant. The empty text row binds a view whose data pointer is
    // null, which must still be stored as text and not as NULL.
    const row rows[] = {
        {"null", [](sql_statement& s) { s.bind(); }, 5, [](sql_query& q) { EXPECT_TRUE(q.is_null(0)); }, nullptr},
        {"nullptr", [](sql_statement& s) { s.bind(nullptr); }, 5,
         [](sql_query& q) {
             // A NULL gives a null blob pointer, but the text readers answer an empty string,
             // never a null pointer.
             EXPECT_EQ(q.get_blob(0), nullptr);
             EXPECT_STREQ(q.get_c_str(0), "");
             EXPECT_EQ(q.get_string(0), "");
             EXPECT_EQ(q.get_string_view(0), "");
             EXPECT_EQ(q.get_int64(0), 0);
         },
         nullptr},
        {"bool", [](sql_statement& s) { s.bind(true); }, 1, [](sql_query& q) { EXPECT_TRUE(q.get_bool(0)); },
         std::int64_t(1)},
        {"int32", [](sql_statement& s) { s.bind(std::int32_t(INT_MIN)); }, 1,
         [](sql_query& q) { EXPECT_EQ(q.get_int32(0), INT_MIN); }, std::int64_t(INT_MIN)},
        {"uint32", [](sql_statement& s) { s.bind(std::uint32_t(4294967295u)); }, 1,
         [](sql_query& q) {
             // Bound as a signed 32-bit value, 4294967295 is stored as -1. Only the unsigned
             // 32-bit read turns it back; a 64-bit read sees the -1.
             EXPECT_EQ(q.get_uint32(0), 4294967295u);
             EXPECT_EQ(q.get_int64(0), -1);
         },
         std::int64_t(-1)},
        {"int64", [](sql_statement& s) { s.bind(std::int64_t(LLONG_MIN)); }, 1,
         [](sql_query& q) { EXPECT_EQ(q.get_int64(0), LLONG_MIN); }, std::int64_t(LLONG_MIN)},
        {"uint64", [](sql_statement& s) { s.bind(std::uint64_t(18446744073709551615ull)); }, 1,
         [](sql_query& q) { EXPECT_EQ(q.get_uint64(0), 18446744073709551615ull); }, std::int64_t(-1)},
        {"small ints", [](sql_statement& s) { s.bind(std::int32_t(0x1ff80)); }, 1,
         [](sql_query& q) {
             // Narrow reads keep the low bits. The low byte of 0x1ff80 is 0x80, which is -128
             // signed and 128 unsigned; the low 16 bits are 0xff80, which is -128 signed and 65408
             // unsigned.
             EXPECT_EQ(q.get_int8(0), std::int8_t(-128));
             EXPECT_EQ(q.get_uint8(0), 0x80);
             EXPECT_EQ(q.get_int16(0), std::int16_t(-128));
             EXPECT_EQ(q.get_uint16(0), 0xff80);
             EXPECT_EQ(q.get_char(0), char(0x80));
         },
         std::int64_t(0x1ff80)},
        {"double", [](sql_statement& s) { s.bind(2.5); }, 2,
         [](sql_query& q) {
             EXPECT_EQ(q.get_double(0), 2.5);
             EXPECT_EQ(q.get_float(0), 2.5f);
         },
         2.5},
        {"text view with NUL", [&](sql_statement& s) { s.bind(with_nul); }, 3,
         [&](sql_query& q) {
             EXPECT_EQ(q.get_string(0), with_nul);
             EXPECT_EQ(q.column_length(0), 3);
         },
         sql_variant(std::string(with_nul))},
        {"text C string stops at NUL", [&](sql_statement& s) { s.bind(embedded); }, 3,
         [](sql_query& q) { EXPECT_STREQ(q.get_c_str(0), "a"); }, sql_variant(std::string("a"))},
        {"empty text stays text", [](sql_statement& s) { s.bind(std::string_view()); }, 3,
         [](sql_query& q) { EXPECT_FALSE(q.is_null(0)); }, sql_variant(std::string())},
        {"blob pointer", [&](sql_statement& s) { s.bind_blob(bytes.data(), 3); }, 4,
         [&](sql_query& q) { EXPECT_EQ(q.get_string_view(0), bytes); }, sql_variant(bytes, true)},
        {"blob view", [&](sql_statement& s) { s.bind_blob(std::string_view(bytes)); }, 4,
         [&](sql_query& q) { EXPECT_EQ(std::memcmp(q.get_blob(0), bytes.data(), 3), 0); }, sql_variant(bytes, true)},
        {"blob C string", [](sql_statement& s) { s.bind_blob("xy"); }, 4, [](sql_query&) {},
         sql_variant(std::string("xy"), true)},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        auto query = store(r.bind);
        // Asked before the value is read, because SQLite leaves the type undefined once a read has
        // converted the column.
        EXPECT_EQ(query->column_type(0), r.type);
        r.check(*query);
        auto variant = query->get_variant(0);
        EXPECT_EQ(variant, r.variant);
        // Text and blob both hold a std::string, so the mark that tells them apart is compared by
        // itself.
        EXPECT_EQ(variant.blob(), r.variant.blob());
    }
}

TEST_F(sqlite_statement_test, variant_tags_bind_as_their_kind)
{
    // What goes in and what comes back. Integers return as int64 and floats as double, whatever
    // their width was. The uint32 4000000000 passes through int32 and returns as 4000000000 -
    // 4294967296 = -294967296.
    struct row { const char* name; sql_variant value; sql_variant read; };
    const row rows[] = {
        {"bool", true, std::int64_t(1)},
        {"int8", std::int8_t(-3), std::int64_t(-3)},
        {"int16", std::int16_t(-300), std::int64_t(-300)},
        {"uint8", std::uint8_t(250), std::int64_t(250)},
        {"uint16", std::uint16_t(65000), std::int64_t(65000)},
        {"uint32", std::uint32_t(4000000000u), std::int64_t(std::int32_t(4000000000u))},
        {"uint64", std::uint64_t(1) << 63, std::int64_t(LLONG_MIN)},
        {"float", 0.5f, 0.5},
        {"text view", std::string_view("abc"), std::string("abc")},
        {"blob", sql_variant(std::string("abc"), true), sql_variant(std::string("abc"), true)},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        auto query = store([&](sql_statement& s) { EXPECT_EQ(sql_bind_value(&s, {r.value, "v"}), 1); });
        EXPECT_EQ(query->get_variant(0), r.read);
        EXPECT_EQ(query->get_variant(0).blob(), r.read.blob());
    }
}

TEST_F(sqlite_statement_test, positions_move_with_bind_and_not_with_bind_at)
{
    auto s = sql_prepare_statement(&connection, "SELECT ?, ?");
    EXPECT_EQ(s->parameter_count(), 2);
    s->bind(std::int32_t(1));
    s->bind(std::int32_t(2));
    EXPECT_EQ(s->position(), 2);
    EXPECT_EQ(s->expanded_sql(), "SELECT 1, 2");
    s->reset();
    s->clear();
    EXPECT_EQ(s->position(), 0);
    // Positions count from 0, and bind_at leaves the running position alone. The next bind
    // therefore still writes to slot 0 and replaces the 7 with 8; the second slot was never bound
    // and shows as NULL.
    s->bind_at(0, std::int32_t(7));
    s->bind(std::int32_t(8));
    EXPECT_EQ(s->expanded_sql(), "SELECT 8, NULL");

    // NULL values take no placeholder.
    EXPECT_EQ(sql_bind_values(s, {{std::uint64_t(5), "a"}, {nullptr, "b"}, {"a", "c"}}), 2);
    // The position stood at 1 after the 8, yet the 5 lands in the first slot: sql_bind_values
    // starts from the first placeholder. The null is passed over, so "a" takes the second slot and
    // two are bound.
    EXPECT_EQ(s->expanded_sql(), "SELECT 5, 'a'");
    EXPECT_EQ(sql_bind_value(s, {nullptr, "a"}), 0);
    EXPECT_EQ(sql_bind_value_at(s, {nullptr, "a"}, 1), 1);
    // The answer is the position after the last value bound, not a count: one value placed at 1
    // gives 2.
    EXPECT_EQ(sql_bind_values_at(s, {{1, "a"}}, 1), 2);
}

TEST_F(sqlite_statement_test, execute_counts_changes_and_refuses_rows)
{
    connection.execute("INSERT INTO t(v) VALUES(1), (1), (1), (2)");
    EXPECT_EQ(sql_prepare_statement(&connection, "UPDATE t SET v = 3 WHERE v = 1")->execute(), 3);
    // With nothing matched the answer is 0, not the 3 left from the statement before.
    EXPECT_EQ(sql_prepare_statement(&connection, "DELETE FROM t WHERE v = 9")->execute(), 0);
    try {
        sql_prepare_query(&connection, "SELECT 1")->execute();
        FAIL() << "executed a select";
    } catch (const sqlite_exception& e) {
        // SQLITE_ROW: the step yielded a row, which execute treats as an error.
        EXPECT_EQ(e.code(), 100);
    }
}

TEST_F(sqlite_statement_test, an_empty_result_reads_as_null_and_leaves_no_error)
{
    {
        auto query = sql_prepare_query(&connection, "SELECT v FROM t");
        query->run();
        EXPECT_FALSE(query->next());
        EXPECT_TRUE(query->is_null(0));
        EXPECT_EQ(query->get_int64(5), 0);
        // Names belong to the prepared statement, so they can be read without a row; an index past
        // the last column gives an empty name.
        EXPECT_STREQ(query->column_name(0), "v");
        EXPECT_STREQ(query->column_name(9), "");
    }
    // Reading a column without a row makes SQLite record a range error on the connection. Once the
    // query is gone, none of it may remain.
    EXPECT_FALSE(connection.has_error());
}

TEST_F(sqlite_statement_test, columns_read_the_current_row_and_answer_defaults_for_null)
{
    connection.execute("INSERT INTO t(v) VALUES(NULL), (4)");
    auto query = sql_prepare_query(&connection, "SELECT v FROM t ORDER BY id");
    // Taken before the query runs: the column refers to the query and not to a row, so the same
    // object reads NULL first and 4 after the next step.
    auto column = query->column(0);
    query->run();
    ASSERT_TRUE(query->next());
    EXPECT_EQ(column->get_int64(std::int64_t(7)), 7);
    EXPECT_EQ(column->get_string("none"), "none");
    ASSERT_TRUE(query->next());
    EXPECT_EQ(column->get_int64(std::int64_t(7)), 4);
    EXPECT_STREQ(column->name(), "v");
    EXPECT_EQ(column->type(), 1);
}

TEST_F(sqlite_statement_test, binding_again_needs_a_reset)
{
    auto insert = sql_prepare_statement(&connection, "INSERT INTO t(v) VALUES(?)");
    insert->bind(std::int32_t(1));
    insert->execute();
    // Clearing drops the bound values and the position but does not rewind the statement. SQLite
    // refuses to bind to one that has been stepped and not reset, with SQLITE_MISUSE (21).
    insert->clear();
    EXPECT_EQ(insert->position(), 0);
    try {
        insert->bind(std::int32_t(2));
        FAIL() << "bound a finished statement";
    } catch (const sqlite_exception& e) {
        EXPECT_EQ(e.code(), 21);
    }
    insert->reset();
    insert->clear();
    insert->bind(std::int32_t(2));
    insert->execute();
    // The second row has id 2, so the refused bind inserted nothing in between.
    EXPECT_EQ(connection.last_insert_id(), 2u);
}

TEST_F(sqlite_statement_test, a_failing_step_throws_instead_of_ending_the_rows)
{
    // For the second row, -9223372036854775807 - 1 is the smallest 64-bit integer, whose absolute
    // value does not fit, so abs() fails. The first row gives abs(0) and is delivered before that.
    connection.execute("INSERT INTO t(v) VALUES(1), (-9223372036854775807)");
    auto query = sql_prepare_query(&connection, "SELECT abs(v - 1) FROM t ORDER BY id");
    query->run();
    EXPECT_TRUE(query->next());
    // Answering false here would make a broken result look like a complete one.
    EXPECT_THROW(query->next(), sqlite_exception);
    EXPECT_TRUE(connection.has_error());
}

TEST_F(sqlite_statement_test, failures_to_prepare_or_bind_are_logged_with_the_text)
{
    auto root = std::make_shared<shared_entity>();
    auto log = root->add<log_component>();
    log->set_folder(folder.path().string());
    log->set_flag(log_flags::files);
    // Errors are logged through the global entity, so the log has to be installed there before the
    // failures are provoked.
    global_entity = root;

    EXPECT_THROW(sql_prepare_statement(&connection, "SELEC 1"), sqlite_exception);
    auto s = sql_prepare_statement(&connection, "SELECT ?");
    EXPECT_THROW(s->bind_at(3, std::int32_t(1)), sqlite_exception);
    // The global outlasts the test; left set, it would let later tests log into a folder that is
    // gone.
    global_entity.reset();

    std::string lines = read_file(folder.path() / "error.log");
    // Each failure writes two lines, SQLite's message and then the SQL it concerns.
    EXPECT_NE(lines.find("|error|near \"SELEC\": syntax error\n"), std::string::npos) << lines;
    EXPECT_NE(lines.find("|error|SQL: SELEC 1\n"), std::string::npos) << lines;
    EXPECT_NE(lines.find("|error|column index out of range\n"), std::string::npos) << lines;
    EXPECT_NE(lines.find("|error|SQL: SELECT ?\n"), std::string::npos) << lines;
}

TEST_F(sqlite_statement_test, factories_refuse_missing_connections)
{
    EXPECT_EQ(sql_create_query(std::shared_ptr<sql_connection>()), nullptr);
    EXPECT_EQ(sql_prepare_statement(std::shared_ptr<sql_connection>(), "SELECT 1"), nullptr);
    EXPECT_EQ(sql_create_transaction(std::shared_ptr<sql_connection>()), nullptr);
    // A null shared pointer is answered with null, but a null raw pointer throws when a query is
    // to be prepared on it.
    EXPECT_THROW(sql_prepare_query(static_cast<sql_connection*>(nullptr), "SELECT 1"), sqlite_exception);
    auto empty = sql_create_statement(&connection);
    EXPECT_FALSE(empty->valid());
    // Prepares the text and takes the first step. False means that there was no row, not that it
    // failed, and the statement is valid from here on.
    EXPECT_FALSE(empty->next_sql("SELECT 1 WHERE 0"));
    EXPECT_TRUE(empty->valid());
}

} // namespace
} // namespace tav
