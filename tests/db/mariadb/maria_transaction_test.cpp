/*
 * Checks transactions and schema lookups on a live MariaDB server, with ordinary tables of random
 * names that a second connection can see too. A transaction object works on a connection it is
 * given, so statements sent directly through that connection between begin and commit belong to
 * it, and its destructor rolls back whatever is still open. The lock test plays two connections
 * against each other, and its expected sums depend on the order in which they commit. The schema
 * test asks the same questions through a raw connection, a leased one and the pool.
 */
#include "db/mariadb/maria_exception.h"
#include "db/mariadb/maria_query.h"
#include "db/mariadb/maria_schema.h"
#include "db/mariadb/maria_test_server.h"
#include "db/mariadb/maria_transaction.h"
#include "db/sql_factory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>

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

    std::int64_t value_of(const std::string& table, int id)
    {
        const auto text = "SELECT n FROM " + table + " WHERE id = " + std::to_string(id);
        auto query = std::make_shared<maria_query>(connection, text);
        query->run();
        // -1 marks a missing row, so a test must not store -1 in n.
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

    // The cast picks the raw-pointer constructor. Construction accepts null, and the error comes
    // only from begin, which leaves the transaction closed.
    maria_transaction closed(static_cast<sql_connection*>(nullptr));
    EXPECT_THROW(closed.begin(), maria_exception);
    EXPECT_FALSE(closed.is_open());
}

// A change's transaction reads, then writes a row another connection's transaction holds: the
// write waits for it and goes through once it commits, beside what it wrote. Held past the
// lock-wait timeout, the lock fails the write, and the change's rollback keeps nothing of it,
// not even what it wrote before.
TEST_F(maria_transaction_test, a_change_waits_for_a_writer_and_keeps_nothing_past_the_lock_wait)
{
    const auto table = make_table("id INT PRIMARY KEY, n INT");
    connection->execute("INSERT INTO " + table + " VALUES (1, 0)");
    sql_connection_proxy other;
    // The UPDATE takes the row lock on id 1, and the open transaction keeps it until `other`
    // commits. The fixture holds its own lease meanwhile, so `other` is a separate connection and
    // really competes for the row.
    const auto hold = [&] {
        other->execute("BEGIN");
        other->execute("UPDATE " + table + " SET n = n + 1 WHERE id = 1");
    };

    hold();
    // Until the join, `other` belongs to this thread; the main thread must not send anything on
    // it.
    std::thread release([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        other->execute("COMMIT");
    });
    try {
        const auto transaction = sql_create_transaction(connection);
        transaction->begin();
        EXPECT_EQ(value_of(table, 1), 0);
        connection->execute("INSERT INTO " + table + " VALUES (2, 0)");
        // This blocks until the thread commits, then adds to the newly committed row and not to
        // the 0 read above: 0 + 1 + 10 = 11.
        connection->execute("UPDATE " + table + " SET n = n + 10 WHERE id = 1");
        transaction->commit();
    } catch (const std::exception& e) {
        ADD_FAILURE() << e.what();
    }
    // The catch above also makes sure this line is reached, because destroying a thread that was
    // not joined ends the program.
    release.join();
    EXPECT_EQ(value_of(table, 1), 11) << "both writes kept";
    EXPECT_EQ(count(table), 2);

    // The limit is in seconds and applies to this connection only; it keeps the wait short enough
    // for a test.
    connection->execute("SET SESSION innodb_lock_wait_timeout = 1");
    hold();
    const auto began = std::chrono::steady_clock::now();
    try {
        const auto transaction = sql_create_transaction(connection);
        transaction->begin();
        value_of(table, 1);
        connection->execute("INSERT INTO " + table + " VALUES (3, 0)");
        connection->execute("UPDATE " + table + " SET n = n + 10 WHERE id = 1");
        transaction->commit();
        ADD_FAILURE() << "the write went through while another held its row";
    } catch (const maria_exception& e) {
        // 1205 is the server's lock wait timeout. By default InnoDB then undoes only the statement
        // that waited, so row 3 would still be pending; it goes when the transaction object is
        // destroyed on the way out of the try block, before this handler runs.
        EXPECT_EQ(e.code(), 1205) << e.what();
    }
    EXPECT_GE(std::chrono::steady_clock::now() - began, std::chrono::milliseconds(900));
    other->execute("COMMIT");
    // The earlier 11 plus the 1 that `other` has just committed; the failed + 10 left no trace.
    EXPECT_EQ(value_of(table, 1), 12);
    EXPECT_EQ(count(table), 2) << "nothing of the failed change kept";
    EXPECT_FALSE(connection->has_error());
}

TEST_F(maria_transaction_test, schema_queries_see_the_current_database)
{
    const auto b = make_table("id INT, name VARCHAR(10)");
    const auto a = make_table("id INT");
    // The names are random, so their order is not known beforehand. minmax returns references,
    // which stay valid here because a and b are named locals.
    const auto& [first, second] = std::minmax(a, b);

    EXPECT_TRUE(maria_table_exists(connection, a));
    EXPECT_TRUE(maria_table_exists(lease->connection(), b));
    // This form is given no connection, and finds the table because make_table creates an ordinary
    // one, not a temporary one.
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

    // TearDown will try to drop this table again, which its IF EXISTS allows.
    connection->execute("DROP TABLE " + a);
    tables = maria_get_tables();
    EXPECT_EQ(std::find(tables.begin(), tables.end(), a), tables.end());
}

} // namespace
} // namespace tav
