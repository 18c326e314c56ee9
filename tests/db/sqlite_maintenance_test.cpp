/*
 * Runs the schema queries, checkpoint, vacuum and rekey helpers both on a leased connection and
 * through the installed pool. The forms without a connection borrow one from the pool, so they are
 * called after the test's own lease has ended, and the pool then still holds a single connection.
 */
#include "db/sqlite/sqlite_maintenance.h"
#include "db/sql_connection.h"
#include "db/sqlite/sqlite_exception.h"
#include "sqlite_fixture.h"

#include <boost/filesystem/operations.hpp>

namespace tav {
namespace {

using sqlite_maintenance_test = test::sqlite_fixture;

TEST_F(sqlite_maintenance_test, schema_queries)
{
    EXPECT_TRUE(sqlite_get_tables().empty());
    {
        sql_connection_proxy lease;
        lease->execute("CREATE TABLE user(id INTEGER PRIMARY KEY, name TEXT);"
                       "CREATE TABLE channel(id INTEGER PRIMARY KEY);"
                       "CREATE INDEX idx_user_name ON user(name);");
        // The names come sorted, and the index is not among them.
        EXPECT_EQ(sqlite_get_tables(lease.get()), (std::vector<std::string>{"channel", "user"}));
        EXPECT_TRUE(sqlite_column_exists(lease.connection(), "user", "name"));
    }
    struct row { const char* name; bool exists; };
    // The lookup goes by name alone, so an index counts as existing too. The last name holds
    // quotes that would make a condition true if pasted into the SQL; it must match nothing.
    const row rows[] = {{"user", true}, {"idx_user_name", true}, {"room", false}, {"user' OR '1'='1", false}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(sqlite_table_exists(r.name), r.exists);
    }
    EXPECT_FALSE(sqlite_column_exists("user", "hash"));
    EXPECT_FALSE(sqlite_column_exists("room", "id"));
    EXPECT_EQ(pool->size(), 1u);
}

TEST_F(sqlite_maintenance_test, checkpoint_truncates_the_wal_and_vacuum_runs)
{
    {
        sql_connection_proxy lease;
        lease->execute("CREATE TABLE t(a); INSERT INTO t VALUES(randomblob(10000));");
        EXPECT_GT(boost::filesystem::file_size(pool->path + "-wal"), 0u);
        sqlite_checkpoint(lease.get());
        // The log is cut to zero bytes, but the file itself remains while the connection is open.
        EXPECT_EQ(boost::filesystem::file_size(pool->path + "-wal"), 0u);
    }
    sqlite_vacuum();
    sqlite_checkpoint();
    EXPECT_EQ(pool->size(), 1u);
}

TEST_F(sqlite_maintenance_test, rekey_through_the_pool_encrypts_a_plain_file)
{
    {
        sql_connection_proxy lease;
        lease->execute("CREATE TABLE t(a); INSERT INTO t VALUES('kept');");
    }
    sqlite_rekey("new key");
    // Drops the connection that already works with the new key, so the next lease opens the file
    // afresh. Rekeying does not give the pool the key, hence the failure until set_key.
    pool->clear();
    EXPECT_THROW(sqlite_get_tables(), sqlite_exception);
    pool->set_key("new key");
    EXPECT_EQ(sqlite_get_tables(), std::vector<std::string>{"t"});
}

} // namespace
} // namespace tav
