/*
 * Checks that work in a transaction or a savepoint is either kept whole or undone, and how such a
 * change behaves while another connection holds the write lock. The connections are leased from
 * the fixture's pool, and two leases held at once are two connections to the same file. The
 * locking tests run the same steps for both kinds of change, which must take the lock as they
 * begin and not at their first write.
 */
#include "db/sql_connection.h"
#include "db/sql_factory.h"
#include "db/sql_read.h"
#include "db/sql_savepoint.h"
#include "db/sql_transaction.h"
#include "db/sql_write.h"
#include "db/sqlite/sqlite_exception.h"
#include "sqlite_fixture.h"

#include <chrono>
#include <functional>
#include <thread>

namespace tav {
namespace {

class sqlite_transaction_test : public test::sqlite_fixture
{
protected:
    void SetUp() override
    {
        // Comes first, because it installs the pool that the lease below draws from.
        sqlite_fixture::SetUp();
        sql_connection_proxy lease;
        // The foreign key is deferred, so a child without a parent can be inserted and is only
        // refused at commit. That gives the tests a commit that fails.
        lease->execute("CREATE TABLE parent(id INTEGER PRIMARY KEY);"
                       "CREATE TABLE child(parent_id INTEGER REFERENCES parent(id) DEFERRABLE INITIALLY DEFERRED)");
    }
};

TEST_F(sqlite_transaction_test, an_open_transaction_rolls_back_when_destroyed)
{
    sql_connection_proxy lease;
    {
        auto transaction = sql_create_transaction(lease.get());
        transaction->begin();
        EXPECT_TRUE(transaction->is_open());
        sql_insert_column(lease.get(), "parent", {std::uint64_t(1), "id"});
        // The connection sees its own uncommitted row; the count after the scope shows that it was
        // undone.
        EXPECT_EQ(sql_count(lease.get(), "parent"), 1u);
    }
    EXPECT_EQ(sql_count(lease.get(), "parent"), 0u);
    {
        auto transaction = sql_create_transaction(lease.get());
        transaction->begin();
        sql_insert_column(lease.get(), "parent", {std::uint64_t(1), "id"});
        transaction->commit();
        EXPECT_FALSE(transaction->is_open());
    }
    EXPECT_EQ(sql_count(lease.get(), "parent"), 1u);
    EXPECT_FALSE(lease->has_error());
}

TEST_F(sqlite_transaction_test, a_failed_commit_stays_open_and_rolls_back)
{
    sql_connection_proxy lease;
    {
        auto transaction = sql_create_transaction(lease.connection());
        transaction->begin();
        sql_insert_column(lease.get(), "child", {std::uint64_t(9), "parent_id"});
        EXPECT_THROW(transaction->commit(), sqlite_exception);
        // SQLite keeps the transaction open when a deferred key fails the commit. The object must
        // still count it as open, or its destructor would skip the rollback and leave the child
        // row in place.
        EXPECT_TRUE(transaction->is_open());
    }
    EXPECT_EQ(sql_count(lease.get(), "child"), 0u);
}

TEST_F(sqlite_transaction_test, transactions_do_not_nest)
{
    sql_connection_proxy lease;
    auto outer = sql_create_transaction(lease.get());
    auto inner = sql_create_transaction(lease.get());
    outer->begin();
    // Both objects share one connection, and SQLite refuses a BEGIN inside a transaction. The
    // inner one stays closed, so it will not roll back the outer one's work.
    EXPECT_THROW(inner->begin(), sqlite_exception);
    EXPECT_FALSE(inner->is_open());
    outer->rollback();
    EXPECT_FALSE(outer->is_open());
    EXPECT_THROW(outer->rollback(), sqlite_exception);
}

// What a change runs its statements in, begun on the connection; the function it answers keeps
// the work, and dropping it undoes the work.
struct change_unit
{
    const char* name;
    std::function<std::function<void()>(sql_connection*)> begin;
};

// Each function captures the shared pointer to its unit and so keeps it alive; destroying the
// function destroys the unit, which rolls back unless it was kept.
const change_unit change_units[] = {
    {"a transaction",
     [](sql_connection* c) {
         auto transaction = sql_create_transaction(c);
         transaction->begin();
         return std::function<void()>([transaction] { transaction->commit(); });
     }},
    {"a savepoint outside one",
     [](sql_connection* c) {
         auto savepoint = std::make_shared<sql_savepoint>(c, "change");
         return std::function<void()>([savepoint] { savepoint->release(); });
     }},
};

// Another connection holds the write lock as a change begins and lets it go a moment later: the
// change waits for it, then reads what it wrote and writes beside it. Begun as SQLite's deferred
// transaction, the change's read would have cost it the wait: its write refused at once.
TEST_F(sqlite_transaction_test, a_change_waits_for_a_writer_then_reads_and_writes)
{
    // Ids run on from 1 without gaps, so the last id is also the expected row count. In the first
    // round the other connection writes 1 and the change writes 2; the second round goes on with 3
    // and 4.
    std::uint64_t id = 0;
    for (const auto& unit : change_units) {
        SCOPED_TRACE(unit.name);
        sql_connection_proxy other;
        other->execute("BEGIN IMMEDIATE; INSERT INTO parent(id) VALUES(" + std::to_string(++id) + ")");
        std::thread release([&other] {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            other->execute("COMMIT");
        });
        sql_connection_proxy lease;
        // An exception must not skip the join below: destroying a thread that is still joinable
        // ends the process.
        try {
            // Waits here until the other thread commits, so the count that follows already
            // includes its row.
            const auto keep = unit.begin(lease.get());
            EXPECT_EQ(sql_count(lease.get(), "parent"), id) << "read after the other's write";
            sql_insert_column(lease.get(), "parent", {++id, "id"});
            keep();
        } catch (const std::exception& e) {
            ADD_FAILURE() << e.what();
        }
        release.join();
        EXPECT_EQ(sql_count(lease.get(), "parent"), id);
    }
}

// Held past the busy timeout, the lock fails the change as it begins, after that timeout, with
// nothing kept; once it goes, the change goes through.
TEST_F(sqlite_transaction_test, a_lock_held_past_the_busy_timeout_fails_the_change_as_it_begins)
{
    constexpr auto busy_timeout = std::chrono::milliseconds(200);
    for (const auto& unit : change_units) {
        SCOPED_TRACE(unit.name);
        sql_connection_proxy other;
        other->execute("BEGIN IMMEDIATE");
        sql_connection_proxy lease;
        // Set on this connection alone, to keep the wait short and its length known.
        lease->execute("PRAGMA busy_timeout = " + std::to_string(busy_timeout.count()));
        const auto began = std::chrono::steady_clock::now();
        try {
            const auto keep = unit.begin(lease.get());
            // Reached only if the change began without the lock. The write would then be refused
            // as busy too, but at once, and the time check below would catch it.
            sql_count(lease.get(), "parent");
            sql_insert_column(lease.get(), "parent", {std::uint64_t(7), "id"});
            keep();
            ADD_FAILURE() << "the change went through while another held the lock";
        } catch (const sqlite_exception& e) {
            EXPECT_TRUE(e.busy()) << e.what();
        }
        // Shows that the wait took place: with 20 ms allowed for timer error, at least 180 ms must
        // have passed.
        EXPECT_GE(std::chrono::steady_clock::now() - began, busy_timeout - std::chrono::milliseconds(20));
        other->execute("ROLLBACK");
        EXPECT_EQ(sql_count(lease.get(), "parent"), 0u);

        // The same connection is used again, so the failed start must not have left a transaction
        // open on it.
        const auto keep = unit.begin(lease.get());
        sql_insert_column(lease.get(), "parent", {std::uint64_t(7), "id"});
        keep();
        EXPECT_EQ(sql_count(lease.get(), "parent"), 1u);
        // Clears the table for the next unit, which inserts id 7 again and expects a count of 0
        // and then 1.
        lease->execute("DELETE FROM parent");
    }
}

} // namespace
} // namespace tav
