// Statements that wait for no lock, on both backends: beside a lock another connection holds,
// one fails at once as busy and leaves its connection fit for the pool; once the scope ends the
// connection waits as before.
#include "core/temp_folder.h"
#include "db/mariadb/maria_test_server.h"
#include "db/sql_connection.h"
#include "db/sql_connection_proxy.h"
#include "db/sql_exception.h"
#include "db/sql_no_lock_wait.h"
#include "db/sql_query.h"
#include "db/sql_factory.h"
#include "db/sqlite/sqlite_connection_pool.h"

#include <gtest/gtest.h>

#include <chrono>

namespace tav {
namespace {

using std::chrono::steady_clock;

// Runs the statement, which another connection's lock refuses: how long it took to fail busy.
steady_clock::duration refused_in(sql_connection* connection, const std::string& sql)
{
    const auto began = steady_clock::now();
    try {
        connection->execute(sql);
        ADD_FAILURE() << "ran beside the lock: " << sql;
    } catch (const std::exception& e) {
        EXPECT_TRUE(sql_busy(e)) << e.what();
    }
    const auto took = steady_clock::now() - began;
    // Nothing is wrong with the connection: the lease gives it back to the pool.
    EXPECT_FALSE(connection->has_error());
    return took;
}

TEST(sql_no_lock_wait_test, sqlite_fails_at_once_beside_a_write_lock_then_waits_again)
{
    constexpr std::chrono::milliseconds busy_timeout{1000};
    test::temp_folder folder;
    auto pool = std::make_shared<sqlite_connection_pool>();
    pool->set_path(folder.path() / "tavrine_server.db");
    pool->wal = true;
    pool->busy_timeout = static_cast<std::int32_t>(busy_timeout.count());
    sql_set_pool(pool);
    {
        sql_connection_proxy holder;
        holder->execute("CREATE TABLE items (id INTEGER PRIMARY KEY, score INTEGER); INSERT INTO items VALUES (1, 0)");
        holder->execute("BEGIN IMMEDIATE");
        {
            sql_connection_proxy lease;
            const std::string update = "UPDATE items SET score = 2 WHERE id = 1";
            {
                const sql_no_lock_wait unwaited(lease.get());
                EXPECT_LT(refused_in(lease.get(), update), busy_timeout / 2);
            }
            EXPECT_GE(refused_in(lease.get(), update), busy_timeout);
        }
        EXPECT_EQ(pool->size(), 1u) << "the refused connection went back to the pool";
        holder->execute("ROLLBACK");
    }
    sql_set_pool(std::shared_ptr<sql_connection_pool>());
}

using maria_no_lock_wait_test = test::maria_test;

TEST_F(maria_no_lock_wait_test, mariadb_fails_at_once_beside_a_row_lock_then_waits_again)
{
    const auto table = make_table("id BIGINT PRIMARY KEY, score BIGINT");
    connection->execute("INSERT INTO " + table + " VALUES (1, 0)");
    connection->execute("START TRANSACTION");
    connection->execute("UPDATE " + table + " SET score = 1 WHERE id = 1");

    const auto waits = [](sql_connection* c) {
        const auto query = sql_prepare_query(
            c, "SELECT @@SESSION.innodb_lock_wait_timeout = @@GLOBAL.innodb_lock_wait_timeout AND "
               "@@SESSION.lock_wait_timeout = @@GLOBAL.lock_wait_timeout AND @@GLOBAL.innodb_lock_wait_timeout > 0");
        query->run();
        return query->next() && query->get_int32(0) == 1;
    };
    {
        sql_connection_proxy lease;
        {
            const sql_no_lock_wait unwaited(lease.get());
            EXPECT_FALSE(waits(lease.get()));
            // The server's own wait is 50 s unless set otherwise.
            EXPECT_LT(refused_in(lease.get(), "UPDATE " + table + " SET score = 2 WHERE id = 1"),
                      std::chrono::seconds(1));
        }
        EXPECT_TRUE(waits(lease.get()));
    }
    connection->execute("ROLLBACK");
}

} // namespace
} // namespace tav
