/*
 * Runs prepared statements and queries against a live MariaDB server, using a temporary table
 * `typed` with columns of many SQL types. Values go in through positional binds on a statement and
 * come back through a query that is run, stepped with next and read by zero-based column index.
 * Further tests cover column types that are refused, one query object given several texts in turn,
 * and binding again after an execute, a clear or a new prepare. SetUp creates the table on the
 * leased connection, so a test starts with it empty.
 */
#include "db/mariadb/maria_bind.h"
#include "db/mariadb/maria_exception.h"
#include "db/mariadb/maria_query.h"
#include "db/mariadb/maria_statement.h"
#include "db/mariadb/maria_test_server.h"
#include "db/sql_column.h"

#include <mysql.h>

#include <gtest/gtest.h>

#include <limits>

namespace tav {
namespace {

class maria_query_test : public test::maria_test
{
protected:
    void SetUp() override
    {
        // GTEST_SKIP in the base returns only from the base SetUp, so control comes back here with
        // the connection still null; without the check below, a skipped test would dereference it.
        test::maria_test::SetUp();
        if (!connection)
            return;
        // Temporary: only this connection sees it, so parallel test programs never meet.
        connection->execute(
            "CREATE TEMPORARY TABLE typed (i8 TINYINT, u8 TINYINT UNSIGNED, i16 SMALLINT, i24 MEDIUMINT, i32 INT, "
            "i64 BIGINT, u64 BIGINT UNSIGNED, f FLOAT, d DOUBLE, dm DECIMAL(5,2), txt VARCHAR(2000), t TEXT, "
            "bin MEDIUMBLOB, vb VARBINARY(16), b BIT(1), y YEAR, num VARCHAR(40), n1 INT, n2 VARCHAR(5))");
    }

    std::string long_text = std::string(1000, 'x');
    std::string bytes = [] {
        std::string b(100000, '\0');
        // The size is past the 65535 bytes a plain BLOB can hold, hence the MEDIUMBLOB column.
        // Modulo 256 the values run 0, 7, 14, ..., 252, 3, ..., so zero bytes recur inside the
        // data and a read that stopped at one would fail the comparison.
        for (std::size_t i = 0; i < b.size(); ++i)
            b[i] = static_cast<char>(i * 7);
        return b;
    }();
};

TEST_F(maria_query_test, every_value_kind_binds_and_reads_back_typed)
{
    const std::string insert = "INSERT INTO typed VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";
    auto statement = std::make_shared<maria_statement>(connection, insert);
    EXPECT_EQ(statement->parameter_count(), 19);
    // Each bind fills the next parameter, so the order of these calls has to match the columns of
    // `typed`. Several values would expose a wrong width or sign: 200 does not fit a signed
    // TINYINT, 70000 does not fit a SMALLINT, and -5000000000 does not fit 32 bits.
    statement->bind(std::int32_t{-1});
    statement->bind(std::uint32_t{200});
    statement->bind(std::int32_t{-300});
    statement->bind(std::int32_t{70000});
    statement->bind(std::int32_t{123456});
    statement->bind(std::int64_t{-5000000000});
    statement->bind(std::numeric_limits<std::uint64_t>::max());
    statement->bind(1.5);
    statement->bind(2.25);
    statement->bind("2.50");
    statement->bind(std::string_view(long_text));
    statement->bind_blob(std::string_view("text as a blob view"));
    statement->bind_blob(bytes.data(), static_cast<std::int32_t>(bytes.size()));
    statement->bind_blob("vb");
    statement->bind(true);
    statement->bind(std::int32_t{2024});
    statement->bind(std::string_view("42"));
    statement->bind();
    statement->bind(nullptr);
    EXPECT_EQ(statement->parameter_bind(11).type(), MYSQL_TYPE_STRING) << "a blob view goes out as a string";
    EXPECT_EQ(statement->parameter_bind(12).type(), MYSQL_TYPE_BLOB);
    EXPECT_EQ(statement->execute(), 1);
    EXPECT_EQ(statement->expanded_sql(), "");

    const std::string select = "SELECT * FROM typed";
    auto query = std::make_shared<maria_query>(connection, select);
    query->run();
    // run alone does not put the query on a row; the first next does.
    EXPECT_THROW(query->get_int32(0), maria_exception) << "no row yet";
    ASSERT_TRUE(query->next());
    EXPECT_EQ(query->column_count(), 19);
    EXPECT_STREQ(query->column_name(0), "i8");
    EXPECT_STREQ(query->column_name(19), "");

    // Integers read by value, whatever the getter's width.
    EXPECT_EQ(query->get_int8(0), -1);
    EXPECT_EQ(query->get_int32(0), -1);
    EXPECT_EQ(query->get_int64(0), -1);
    EXPECT_EQ(query->get_uint8(1), 200);
    EXPECT_EQ(query->get_int32(1), 200);
    EXPECT_EQ(query->get_int16(2), -300);
    EXPECT_EQ(query->get_int64(2), -300);
    EXPECT_EQ(query->get_int32(3), 70000);
    EXPECT_EQ(query->get_int64(4), 123456);
    EXPECT_EQ(query->get_string(4), "123456");
    EXPECT_STREQ(query->get_c_str(4), "123456");
    EXPECT_EQ(query->get_int64(5), -5000000000);
    EXPECT_DOUBLE_EQ(query->get_double(5), -5000000000.0);
    EXPECT_EQ(query->get_uint64(6), std::numeric_limits<std::uint64_t>::max());
    EXPECT_TRUE(query->get_bool(6));
    EXPECT_FLOAT_EQ(query->get_float(7), 1.5f);
    // The fraction is cut off; rounding 1.5 would have given 2.
    EXPECT_EQ(query->get_int32(7), 1);
    EXPECT_DOUBLE_EQ(query->get_double(8), 2.25);
    EXPECT_DOUBLE_EQ(query->get_double(9), 2.5);
    EXPECT_EQ(query->get_string(9), "2.50");
    EXPECT_EQ(query->get_string(10), long_text);
    EXPECT_EQ(query->column_length(10), 1000);
    EXPECT_EQ(query->get_string(11), "text as a blob view");
    EXPECT_EQ(query->get_string(12), bytes);
    EXPECT_EQ(query->get_string_view(13), "vb");
    EXPECT_TRUE(query->get_bool(14));
    EXPECT_EQ(query->get_uint64(15), 2024u);
    EXPECT_EQ(query->get_int32(16), 42) << "a number held as text";

    // NULL values read as nothing; the column type is still the declared one.
    EXPECT_EQ(query->get_int32(17), 0);
    EXPECT_EQ(query->get_string(17), "");
    EXPECT_STREQ(query->get_c_str(17), "");
    // The 0 and the empty strings look like ordinary values; the null pointer here and the null
    // variant in the table below are what set a NULL apart.
    EXPECT_EQ(query->get_blob(17), nullptr);
    EXPECT_FALSE(query->is_null(17));
    EXPECT_EQ(query->column_type(17), MYSQL_TYPE_LONG);
    EXPECT_EQ(query->column(18)->get_string("default"), "") << "is_null follows the declared type";

    // get_variant takes its type from the column, not from the value once bound. The unsigned
    // 64-bit maximum comes back as -1, the same bits read as signed, DECIMAL becomes a double, and
    // the flag after a string is false for VARCHAR and TEXT but true for MEDIUMBLOB and VARBINARY.
    struct variant_row { int index; sql_variant expected; };
    const variant_row variants[] = {
        {0, sql_variant(std::int8_t{-1})},
        {2, sql_variant(std::int16_t{-300})},
        {3, sql_variant(std::int32_t{70000})},
        {5, sql_variant(std::int64_t{-5000000000})},
        {6, sql_variant(std::int64_t{-1})},
        {7, sql_variant(1.5f)},
        {9, sql_variant(2.5)},
        {10, sql_variant(long_text, false)},
        {11, sql_variant(std::string("text as a blob view"), false)},
        {12, sql_variant(bytes, true)},
        {13, sql_variant(std::string("vb"), true)},
        {14, sql_variant(true)},
        {15, sql_variant(std::uint64_t{2024})},
        {16, sql_variant(std::string("42"), false)},
        {17, sql_variant(nullptr)},
        {18, sql_variant(nullptr)},
    };
    for (const auto& v : variants)
    {
        SCOPED_TRACE(v.index);
        EXPECT_EQ(query->get_variant(v.index), v.expected);
    }

    // Valid indexes are 0 to 18, so these are the nearest misses on either side.
    for (const int index : {-1, 19})
    {
        try
        {
            query->get_int32(index);
            ADD_FAILURE() << index << " was in range";
        }
        catch (const maria_exception& e)
        {
            EXPECT_EQ(std::string(e.what()), "maria_query index out of range: " + std::to_string(index));
            EXPECT_EQ(e.code(), 0);
        }
    }
    EXPECT_FALSE(query->next());
}

TEST_F(maria_query_test, refuses_column_types_it_cannot_read)
{
    // The texts below yield DATETIME, DATE, TIME and TIMESTAMP; the last needs a real column, as
    // NOW() is a DATETIME.
    connection->execute("CREATE TEMPORARY TABLE stamps (t TIMESTAMP)");
    connection->execute("INSERT INTO stamps VALUES (CURRENT_TIMESTAMP)");
    const std::string_view texts[] = {"SELECT NOW()", "SELECT CURDATE()", "SELECT CURTIME()", "SELECT t FROM stamps"};
    for (const auto text : texts)
    {
        SCOPED_TRACE(text);
        auto query = std::make_shared<maria_query>(connection, text);
        query->run();
        try
        {
            // run accepts the text; the column type is refused only here, when a row is asked for.
            query->next();
            ADD_FAILURE() << "read";
        }
        catch (const maria_exception& e)
        {
            EXPECT_STREQ(e.what(), "Invalid MYSQL_TYPE");
            EXPECT_EQ(e.code(), 0);
        }
        EXPECT_TRUE(query->valid()) << "the query stays prepared";
    }
}

TEST_F(maria_query_test, runs_change_and_read_texts_in_turn)
{
    const std::string update = "UPDATE typed SET i32 = 1";
    const std::string select = "SELECT 7, 'seven'";
    auto query = std::make_shared<maria_query>(connection, update);
    EXPECT_EQ(query->run(), 0);
    EXPECT_FALSE(query->next()) << "a change yields no rows";

    // One call takes the new text, runs it and stands on the first row, so the getters work
    // without a separate next.
    EXPECT_TRUE(query->next_sql(select)) << "executed before its first row";
    EXPECT_EQ(query->sql(), select);
    EXPECT_EQ(query->get_int64(0), 7);
    EXPECT_EQ(query->get_string(1), "seven");

    // The connection is free while a result is only partly read.
    EXPECT_EQ(connection->execute("INSERT INTO typed (i32) VALUES (1), (2)"), 2);
    // The rows hold 1 and 2, and the one already at 1 is counted too: the result is the number of
    // rows matched, not of rows changed.
    EXPECT_EQ(query->execute_sql(update), 2);
    EXPECT_FALSE(query->next());

    const std::string bad = "SELECT nothing FROM nowhere";
    EXPECT_THROW(query->prepare(bad), maria_exception);
    EXPECT_FALSE(query->valid());
}

TEST_F(maria_query_test, statements_rebind_clear_and_refuse_missing_parameters)
{
    const std::string insert = "INSERT INTO typed (i32, num) VALUES (?, ?)";
    auto statement = std::make_shared<maria_statement>(connection, insert);
    statement->bind(std::int32_t{1});
    statement->bind("a");
    try
    {
        statement->bind(std::int32_t{3});
        FAIL() << "a third parameter was taken";
    }
    catch (const maria_exception& e)
    {
        EXPECT_STREQ(e.what(), "maria_statement index out of range: 2");
    }
    // The refused bind still moved the position from 2 to 3. bind_at takes its own index, so the
    // calls below are not affected.
    EXPECT_EQ(statement->position(), 3);

    statement->bind_at(0, std::int32_t{5});
    // Binding a slot again replaces its value and may change its type, as slot 1 does below in
    // going from a number to text.
    statement->bind_at(0, std::int32_t{7});
    statement->bind_at(1, std::int32_t{9});
    statement->bind_at(1, "text after a number");
    EXPECT_EQ(statement->execute(), 1);
    // Values not bound again are sent as they stand.
    statement->bind_at(0, std::int32_t{8});
    EXPECT_EQ(statement->execute(), 1);

    // clear drops the parameters along with the position, so even index 0 is out of range until
    // the next prepare.
    statement->clear();
    EXPECT_EQ(statement->position(), 0);
    try
    {
        statement->bind(std::int32_t{1});
        FAIL() << "bound after clear";
    }
    catch (const maria_exception& e)
    {
        EXPECT_STREQ(e.what(), "maria_statement index out of range: 0");
    }

    const std::string select = "SELECT i32, num FROM typed WHERE num = ? ORDER BY i32";
    statement->prepare(select);
    statement->bind("text after a number");
    statement->run();
    ASSERT_TRUE(statement->next());
    // 7 comes from the first execute and 8 from the second, which reused the text in slot 1; the
    // overwritten 5 was never sent.
    EXPECT_EQ(statement->get_int32(0), 7);
    ASSERT_TRUE(statement->next());
    EXPECT_EQ(statement->get_int32(0), 8);
    EXPECT_FALSE(statement->next());

    const std::string remove = "DELETE FROM typed";
    statement->prepare(remove);
    EXPECT_EQ(statement->parameter_count(), 0);
    EXPECT_EQ(statement->execute(), 2) << "no parameters, no bind array";
}

} // namespace
} // namespace tav
