#include "db/sql_connection.h"
#include "db/sql_factory.h"
#include "db/sql_read.h"
#include "db/sql_transaction.h"
#include "db/sql_write.h"
#include "db/sqlite/sqlite_exception.h"
#include "sqlite_fixture.h"

namespace tav {
namespace {

class sqlite_transaction_test : public test::sqlite_fixture
{
protected:
    void SetUp() override
    {
        sqlite_fixture::SetUp();
        sql_connection_proxy lease;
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
    EXPECT_THROW(inner->begin(), sqlite_exception);
    EXPECT_FALSE(inner->is_open());
    outer->rollback();
    EXPECT_FALSE(outer->is_open());
    EXPECT_THROW(outer->rollback(), sqlite_exception);
}

} // namespace
} // namespace tav
