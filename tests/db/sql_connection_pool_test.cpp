/*
 * Exercises the pool of SQLite connections through sql_connection_proxy, which leases a connection
 * when built and hands it back when destroyed. Nested blocks end a lease at a chosen moment, after
 * which pool->size(), which counts only idle connections, tells whether the connection was kept or
 * dropped. The tests follow reuse, errors, refused statements, threads and encryption keys, and
 * then the stopping flag, which refuses new work and interrupts running work. That flag stays on
 * until cleared, so each test that sets it clears it again before using the pool further.
 */
#include "db/sql_connection.h"
#include "db/sql_exception.h"
#include "db/sql_factory.h"
#include "db/sql_query.h"
#include "db/sql_savepoint.h"
#include "db/sql_statement.h"
#include "db/sql_transaction.h"
#include "db/sqlite/sqlite_exception.h"
#include "sqlite_fixture.h"

#include <sqlite3.h>

#include <atomic>
#include <functional>
#include <future>
#include <latch>
#include <set>
#include <thread>

namespace tav {
namespace {

using sql_connection_pool_test = test::sqlite_fixture;

TEST_F(sql_connection_pool_test, a_lease_opens_a_connection_and_returns_it)
{
    EXPECT_TRUE(pool->valid());
    EXPECT_TRUE(pool->empty());
    sql_connection* first = nullptr;
    {
        sql_connection_proxy lease;
        first = lease.get();
        EXPECT_TRUE(first->ping());
    }
    EXPECT_EQ(pool->size(), 1u);
    sql_connection_proxy again;
    // The first connection stayed in the pool, so an equal address means it was reused and not
    // that a new one landed in the same place.
    EXPECT_EQ(again.get(), first);
    EXPECT_TRUE(pool->empty());
}

TEST_F(sql_connection_pool_test, held_leases_get_their_own_connections_and_the_last_returned_comes_first)
{
    sql_connection* second = nullptr;
    {
        sql_connection_proxy a;
        sql_connection_proxy b;
        EXPECT_NE(a.get(), b.get());
        second = b.get();
        // b ends before a, so a's connection is the last one returned.
    }
    EXPECT_EQ(pool->size(), 2u);
    sql_connection_proxy next;
    // Only two connections exist, so not getting b's means getting a's: the pool hands out the
    // last one returned.
    EXPECT_NE(next.get(), second);
}

TEST_F(sql_connection_pool_test, a_connection_that_reported_an_error_is_dropped)
{
    // A weak pointer does not keep the connection alive, so its expiry below proves that the
    // connection was destroyed and not merely left out of the pool.
    std::weak_ptr<sql_connection> dropped;
    {
        sql_connection_proxy lease;
        dropped = lease.connection();
        // try_execute reports failure by its result instead of throwing, but the error stays on
        // the connection, and that is what the pool goes by when the lease ends.
        EXPECT_FALSE(lease->try_execute("SELECT * FROM missing"));
    }
    EXPECT_EQ(pool->size(), 0u);
    EXPECT_TRUE(dropped.expired());

    // A statement still stepping when the lease ends leaves its code on the connection too.
    std::shared_ptr<sql_query> stepping;
    {
        // The query is held outside this block, so it is still open on its first row when the
        // lease ends.
        sql_connection_proxy lease;
        stepping = sql_prepare_query(lease.get(), "SELECT 1");
        stepping->run();
        EXPECT_TRUE(stepping->next());
    }
    EXPECT_EQ(pool->size(), 0u);
}

// A statement refused for a rule of the schema tells which rule and which key (SQLite names a
// unique key's columns, and for a foreign key the table of the statement stands in for the key
// SQLite does not name), and says nothing of the connection that carried it: SQLite undid that
// statement alone, so the lease gives the connection back (no other lease pays for a new one)
// and the next lease works on it.
TEST_F(sql_connection_pool_test, a_statement_refused_for_a_broken_key_keeps_its_connection)
{
    {
        sql_connection_proxy lease;
        lease->execute("CREATE TABLE parent(id INTEGER PRIMARY KEY, name TEXT UNIQUE COLLATE NOCASE); "
                       "CREATE TABLE child(parent_id INTEGER NOT NULL REFERENCES parent(id), note TEXT NOT NULL); "
                       "CREATE TABLE tag(label TEXT NOT NULL); CREATE UNIQUE INDEX tag_folded ON tag(lower(label)); "
                       "INSERT INTO parent VALUES(1, 'one'); INSERT INTO child VALUES(1, 'kept'); "
                       "INSERT INTO tag VALUES('a')");
    }
    // Two rows collide only after folding: 'ONE' meets 'one' through NOCASE, and 'A' meets 'a'
    // through the index on lower(label). The last row breaks a NOT NULL rule, which is reported as
    // no constraint and an empty key, yet keeps its connection like the others. SQLite leaves
    // foreign keys unenforced by default, so those rows also depend on the connection having
    // switched them on.
    const struct
    {
        const char* name;
        const char* sql;
        sql_constraint broken;
        const char* key;
    } cases[] = {
        {"a row naming no row", "INSERT INTO child VALUES(2, 'x')", sql_constraint::foreign_key,
         "foreign key on child"},
        {"a row changed to name no row", "UPDATE child SET parent_id = 2", sql_constraint::foreign_key,
         "foreign key on child"},
        {"a row still named", "DELETE FROM parent WHERE id = 1", sql_constraint::foreign_key, "foreign key on parent"},
        {"a row naming no row after a WITH clause, quoted", "WITH n(v) AS (SELECT 2) INSERT OR ABORT INTO \"child\" "
         "SELECT v, 'x' FROM n", sql_constraint::foreign_key, "foreign key on child"},
        {"a unique name but for case", "INSERT INTO parent VALUES(3, 'ONE')", sql_constraint::unique_key,
         "unique key parent.name"},
        {"a primary key taken", "INSERT INTO parent VALUES(1, 'two')", sql_constraint::unique_key,
         "unique key parent.id"},
        {"a unique index on an expression", "INSERT INTO tag VALUES('A')", sql_constraint::unique_key,
         "unique key index 'tag_folded' on tag"},
        {"a column without its value", "INSERT INTO child VALUES(1, NULL)", sql_constraint::none, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::weak_ptr<sql_connection> kept;
        {
            sql_connection_proxy lease;
            kept = lease.connection();
            // Declared after the lease and so destroyed before it: the statement is finished by
            // the time the pool looks at the connection.
            const auto statement = sql_prepare_statement(lease.get(), c.sql);
            try {
                statement->execute();
                // FAIL returns from the whole test, since a statement that ran would have changed
                // the rows the later cases count on.
                FAIL() << "the statement ran";
            } catch (const sql_exception& e) {
                EXPECT_EQ(e.constraint(), c.broken);
                EXPECT_EQ(e.broken_key(), c.key) << e.what();
            }
            EXPECT_FALSE(lease->has_error());
        }
        EXPECT_EQ(pool->size(), 1u);
        sql_connection_proxy next;
        // If the connection had been dropped, lock() would give null, which no lease equals.
        EXPECT_EQ(next.connection(), kept.lock());
        // A write that goes through shows that no lock or half-done statement was left behind. It
        // sets the name to what it already is, so the next case starts from the same rows.
        EXPECT_EQ(next->execute("UPDATE parent SET name = 'one' WHERE id = 1"), 1);
    }
    sql_connection_proxy lease;
    // The three counts are joined as text, so "111" is one row in each table; a row left in child
    // by a refused insert would give "121".
    const auto count = sql_prepare_query(lease.get(), "SELECT (SELECT COUNT(*) FROM parent) || (SELECT COUNT(*) FROM "
                                                      "child) || (SELECT COUNT(*) FROM tag)");
    count->run();
    ASSERT_TRUE(count->next());
    EXPECT_EQ(count->get_string(0), "111") << "nothing of a refused statement stays";
}

TEST_F(sql_connection_pool_test, try_pop_and_clear_never_open_and_leases_outlive_clear)
{
    // try_pop gives null on an empty pool, where a proxy would open a new connection.
    EXPECT_EQ(pool->try_pop(), nullptr);
    EXPECT_EQ(pool->size(), 0u);
    {
        sql_connection_proxy held;
        { sql_connection_proxy other; }
        EXPECT_EQ(pool->size(), 1u);
        // Clears only the idle connection that the inner lease gave back. The held one is not in
        // the pool at this point, so it goes on working and is taken in as usual when its lease
        // ends.
        pool->clear();
        EXPECT_EQ(pool->size(), 0u);
        EXPECT_TRUE(held->ping());
    }
    EXPECT_EQ(pool->size(), 1u);
    EXPECT_NE(pool->try_pop(), nullptr);
}

TEST_F(sql_connection_pool_test, leasing_fails_cleanly_without_a_pool_or_a_file)
{
    sql_set_pool(std::shared_ptr<sql_connection_pool>());
    EXPECT_FALSE(sql_has_pool());
    EXPECT_THROW(sql_connection_proxy(), sql_exception);

    // SQLite creates a missing database file but not a missing folder, so opening this path fails.
    pool->set_path((folder.path() / "missing" / "x.db").string().c_str());
    sql_set_pool(pool);
    EXPECT_THROW(sql_connection_proxy(), sqlite_exception);
    EXPECT_EQ(pool->size(), 0u);
}

TEST_F(sql_connection_pool_test, paths_are_kept_in_generic_form)
{
    // A fresh pool instead of the fixture's, so the values checked below are its defaults, with
    // only the path set.
    sqlite_connection_pool p;
    EXPECT_FALSE(p.valid());
    p.set_path(boost::filesystem::path("/tmp//a///b.db"));
    EXPECT_EQ(p.path, "/tmp/a/b.db");
    EXPECT_EQ(p.flags, 6);
    EXPECT_EQ(p.busy_timeout, 3000);
    EXPECT_FALSE(p.wal);
}

TEST_F(sql_connection_pool_test, threads_leasing_at_once_get_distinct_connections)
{
    constexpr int threads = 4;
    {
        sql_connection_proxy lease;
        lease->execute("CREATE TABLE t(n INTEGER)");
    }
    // No thread gives its lease back before all four hold one. Without the latch a quick thread
    // could return its connection in time for another to reuse it, and the addresses would not be
    // distinct.
    std::latch all_leased(threads);
    // Sized up front so that each thread writes only its own element; no lock is needed, and join
    // comes before the reading.
    std::vector<sql_connection*> seen(threads);
    std::vector<std::thread> workers;
    for (int i = 0; i < threads; ++i)
        workers.emplace_back([&, i] {
            sql_connection_proxy lease;
            seen[i] = lease.get();
            all_leased.arrive_and_wait();
            auto insert = sql_prepare_statement(lease.get(), "INSERT INTO t VALUES(?)");
            insert->bind(std::int32_t(i));
            insert->execute();
        });
    for (auto& worker : workers)
        worker.join();
    EXPECT_EQ(std::set<sql_connection*>(seen.begin(), seen.end()).size(), std::size_t(threads));
    // Four and not five: one thread took over the connection that created the table, and the other
    // three opened their own.
    EXPECT_EQ(pool->size(), std::size_t(threads));
    sql_connection_proxy lease;
    auto count = sql_prepare_query(lease.get(), "SELECT COUNT(*) FROM t");
    count->run();
    ASSERT_TRUE(count->next());
    EXPECT_EQ(count->get_int32(0), threads);
}

TEST_F(sql_connection_pool_test, the_key_can_come_from_the_environment)
{
    // Uses a pool and a variable of its own, so neither the fixture's key nor a real
    // TAVRINE_DATABASE_KEY in the environment is touched.
    sqlite_connection_pool p;
    ::unsetenv("TAV_TEST_DATABASE_KEY");
    EXPECT_FALSE(p.set_key_from_environment("TAV_TEST_DATABASE_KEY"));
    ::setenv("TAV_TEST_DATABASE_KEY", "from the environment", 1);
    EXPECT_TRUE(p.set_key_from_environment("TAV_TEST_DATABASE_KEY"));
    ::unsetenv("TAV_TEST_DATABASE_KEY");
    // The variable is already unset here, so the pool must have taken its own copy of the value.
    EXPECT_EQ(p.key, "from the environment");
    EXPECT_STREQ(sqlite_connection_pool::key_variable, "TAVRINE_DATABASE_KEY");
}

TEST_F(sql_connection_pool_test, a_keyed_pool_opens_encrypted_connections)
{
    // Set before the first lease, because the first connection creates the database file and the
    // key has to apply from then on.
    pool->set_key("pool key");
    {
        sql_connection_proxy lease;
        lease->execute("CREATE TABLE t(a)");
    }
    // Drops the connection opened with the key. Were it still idle, the next lease would reuse it
    // and never need the key.
    pool->clear();
    pool->key.clear();
    EXPECT_THROW(sql_connection_proxy(), sqlite_exception); // WAL switch reads the file
}

// While the server stops no lease is given and no statement begins, on leases held from
// before too, so that a task running statement after statement ends at its next one; once
// the stop is over, all runs again.
TEST_F(sql_connection_pool_test, while_the_server_stops_no_lease_is_given_and_no_statement_begins)
{
    sql_connection_proxy held;
    // Two rows, so that after the first is read there is still another whose reading the stop can
    // refuse.
    held->execute("CREATE TABLE t(n INTEGER); INSERT INTO t VALUES (1), (2)");
    const auto reading = sql_prepare_query(held.get(), "SELECT n FROM t");
    reading->run();
    ASSERT_TRUE(reading->next());
    pool->set_stopping(true);
    const struct
    {
        const char* name;
        std::function<void()> act;
    } cases[] = {
        {"a new lease", [] { sql_connection_proxy lease; }},
        {"a statement on a lease held from before", [&] { held->execute("SELECT 1"); }},
        {"a query on that lease", [&] { sql_prepare_query(held.get(), "SELECT n FROM t")->next(); }},
        {"the next row of a query begun before", [&] { reading->next(); }},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        EXPECT_THROW(row.act(), sql_exception);
    }
    pool->set_stopping(false);
    // The held lease works again although several of its statements were refused: the stop is no
    // lasting error for the connection.
    EXPECT_NO_THROW(held->execute("INSERT INTO t VALUES (3)"));
    sql_connection_proxy after;
    EXPECT_TRUE(after->ping());
}

TEST_F(sql_connection_pool_test, work_whose_undo_the_stop_refused_never_reaches_a_later_lease)
{
    // The temporary proxy lives until the end of this statement, so its connection is back in the
    // pool before the cases begin.
    sql_connection_proxy()->execute("CREATE TABLE t(n INTEGER)");
    const struct
    {
        const char* name;
        // A shared_ptr<void> keeps the deleter of the type it was made with, so resetting it runs
        // the destructor of the savepoint or the transaction, and one loop serves both.
        std::function<std::shared_ptr<void>(sql_connection*)> open;
    } cases[] = {
        {"a savepoint", [](sql_connection* c) { return std::make_shared<sql_savepoint>(c, "kept"); }},
        {"a transaction",
         [](sql_connection* c) {
             auto transaction = sql_create_transaction(c);
             transaction->begin();
             return transaction;
         }},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        {
            sql_connection_proxy lease;
            auto work = row.open(lease.get());
            // Done inside the open work and never committed, so this is the row that must not be
            // seen afterwards.
            lease->execute("INSERT INTO t VALUES (1)");
            pool->set_stopping(true);
            EXPECT_THROW(lease->execute("INSERT INTO t VALUES (2)"), sql_exception);
            // Its undo is refused too: the lease ends inside the transaction.
            work.reset();
        }
        // Has to come before the next lease, which would otherwise be refused.
        pool->set_stopping(false);
        sql_connection_proxy next;
        // sqlite3_get_autocommit gives 0 while a transaction is open, so any other value means
        // this lease starts outside one; the count below then shows that the first insert is gone
        // as well.
        EXPECT_NE(sqlite3_get_autocommit(static_cast<sqlite3*>(next->handle())), 0);
        const auto count = sql_prepare_query(next.get(), "SELECT COUNT(*) FROM t");
        count->run();
        ASSERT_TRUE(count->next());
        EXPECT_EQ(count->get_uint64(0), 0u);
    }
}

TEST_F(sql_connection_pool_test, a_statement_running_when_the_server_stops_is_interrupted)
{
    sql_connection_proxy lease;
    // Called for every row the statement reads: the first call tells that it runs.
    struct signal
    {
        // The function is called once per row, but setting a promise a second time throws, so
        // exchange lets only the first call through.
        std::atomic<bool> told{false};
        std::promise<void> running;
    } started;
    ASSERT_EQ(sqlite3_create_function(
                  static_cast<sqlite3*>(lease->handle()), "running", 0, SQLITE_UTF8, &started,
                  [](sqlite3_context* context, int, sqlite3_value**) {
                      auto* to = static_cast<signal*>(sqlite3_user_data(context));
                      if (!to->told.exchange(true))
                          to->running.set_value();
                      // A true result lets every row pass the WHERE clause, so the query counts on
                      // until it is cut short.
                      sqlite3_result_int(context, 1);
                  },
                  nullptr, nullptr),
              SQLITE_OK);
    // A hundred million rows: seconds of work unless it is cut short.
    int code = 0;
    // An exception that leaves a thread ends the whole process, so the error is caught inside and
    // only its code is carried out.
    std::thread counting([&] {
        try {
            const auto query = sql_prepare_query(lease.get(), "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 "
                                                              "FROM c WHERE x < 100000000) SELECT count(*) FROM c "
                                                              "WHERE running()");
            query->run();
            query->next();
        } catch (const sqlite_exception& e) {
            code = e.code();
        }
    });
    // Without this wait the stop could come before the query has begun, which would then be
    // refused at its start instead of interrupted.
    started.running.get_future().wait();
    pool->set_stopping(true);
    // Joining first makes the thread's write to code visible here; code would still be 0 if the
    // query had run to its end.
    counting.join();
    pool->set_stopping(false);
    EXPECT_EQ(code, SQLITE_INTERRUPT);
}

} // namespace
} // namespace tav
