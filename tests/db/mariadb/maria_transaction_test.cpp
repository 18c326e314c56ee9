#include "db/mariadb/maria_exception.h"
#include "db/mariadb/maria_query.h"
#include "db/mariadb/maria_schema.h"
#include "db/mariadb/maria_test_server.h"
#include "db/mariadb/maria_transaction.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace tav {
namespace {

class maria_transaction_test : public test::maria_test
{
protected:
    std::int64_t count(const std::string& table)
    {
        const auto text = "SELECT COUNT(*) FROM " + table;
        auto query = std::make_shared<maria_query>(connection, text);
        query->run();
        return query->next() ? query->get_int64(0) : -1;
    }
};

TEST_F(maria_transaction_test, commits_rolls_back_and_rolls_back_when_left_open)
{
    const auto table = make_table("id INT PRIMARY KEY");
    const auto insert = [&](int id) { connection->execute("INSERT INTO " + table + " VALUES (" + std::to_string(id) + ")"); };
    {
        maria_transaction transaction(connection);
        transaction.begin();
        EXPECT_TRUE(transaction.is_open());
        insert(1);
        transaction.rollback();
        EXPECT_FALSE(transaction.is_open());
    }
    EXPECT_EQ(count(table), 0);
    {
        maria_transaction transaction(connection);
        transaction.begin();
        insert(2);
    }
    EXPECT_EQ(count(table), 0) << "destroyed while open: rolled back";
    {
        maria_transaction transaction(connection);
        transaction.begin();
        insert(3);
        transaction.commit();
        EXPECT_FALSE(transaction.is_open());
    }
    EXPECT_EQ(count(table), 1) << "destroyed after commit: nothing more sent";

    maria_transaction closed(static_cast<sql_connection*>(nullptr));
    EXPECT_THROW(closed.begin(), maria_exception);
    EXPECT_FALSE(closed.is_open());
}

TEST_F(maria_transaction_test, schema_queries_see_the_current_database)
{
    const auto b = make_table("id INT, name VARCHAR(10)");
    const auto a = make_table("id INT");
    const auto& [first, second] = std::minmax(a, b);

    EXPECT_TRUE(maria_table_exists(connection, a));
    EXPECT_TRUE(maria_table_exists(lease->connection(), b));
    EXPECT_TRUE(maria_table_exists(b)) << "pooled form";
    EXPECT_FALSE(maria_table_exists(connection, a + "_missing"));
    // information_schema has a table of this name; it is not one of ours.
    EXPECT_FALSE(maria_table_exists(connection, "COLUMNS"));

    EXPECT_TRUE(maria_column_exists(connection, b, "name"));
    EXPECT_TRUE(maria_column_exists(b, "id"));
    EXPECT_FALSE(maria_column_exists(connection, a, "name"));
    EXPECT_FALSE(maria_column_exists(lease->connection(), a + "_missing", "id"));

    auto tables = maria_get_tables(connection);
    const auto at_first = std::find(tables.begin(), tables.end(), first);
    const auto at_second = std::find(tables.begin(), tables.end(), second);
    ASSERT_NE(at_first, tables.end());
    ASSERT_NE(at_second, tables.end());
    EXPECT_LT(at_first, at_second) << "ordered by name";

    connection->execute("DROP TABLE " + a);
    tables = maria_get_tables();
    EXPECT_EQ(std::find(tables.begin(), tables.end(), a), tables.end());
}

} // namespace
} // namespace tav
