/*
 * Runs the MariaDB pool, connections, statements and transactions against wrong settings, a closed
 * port and a test server, and follows what a failure does to a pooled connection. The tests on the
 * maria_test fixture share its pool, its leased connection and the tables it makes. The main rule
 * shows in has_error(): a refused statement leaves it false and the connection returns to the
 * pool, while a lost connection sets it and the lease drops the connection. Pool sizes and server
 * connection ids tell which happened, so the order in which leases are taken and ended matters.
 */
#include "core/file_util.h"
#include "core/global_entity.h"
#include "core/log_component.h"
#include "core/shared_entity.h"
#include "core/temp_folder.h"
#include "db/closed_port.h"
#include "db/mariadb/maria_connection.h"
#include "db/mariadb/maria_exception.h"
#include "db/mariadb/maria_query.h"
#include "db/mariadb/maria_statement.h"
#include "db/mariadb/maria_transaction.h"
#include "db/mariadb/maria_test_server.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace tav {
namespace {

TEST(maria_pool_test, settings_decide_validity)
{
    maria_connection_pool pool;
    pool.database = "db";
    pool.host = "127.0.0.1";
    pool.user = "u";
    pool.port = 3306;
    EXPECT_TRUE(pool.valid()) << "an empty password and no time-out are accepted";
    pool.user.clear();
    EXPECT_FALSE(pool.valid());
    // The user is put back before the port is zeroed, so that each refusal has a single cause.
    pool.user = "u";
    pool.port = 0;
    EXPECT_FALSE(pool.valid());
}

TEST(maria_pool_test, a_refused_connect_names_database_host_and_port)
{
    maria_connection_pool pool;
    pool.database = "tavrine";
    pool.host = "127.0.0.1";
    pool.user = "u";
    pool.port = test::closed_port();
    pool.timeout = 5;
    try
    {
        pool.create();
        FAIL() << "a closed port was reached";
    }
    catch (const maria_exception& e)
    {
        EXPECT_EQ(std::string(e.what()), "Unable to connect to tavrine on 127.0.0.1:" + std::to_string(pool.port));
        // The failure is told by the exception and its text: code 0 counts as neither a client nor
        // a server error in the table of the next test.
        EXPECT_EQ(e.code(), 0);
    }
}

TEST(maria_pool_test, exception_codes_tell_client_from_server)
{
    struct row { int code; bool client; bool server; };
    // The last two rows are the edges of the client range: 2000 belongs to it and 3000 is already
    // a server code. Code 0 stands for no error at all.
    const row rows[] = {{2013, true, false}, {1062, false, true}, {0, false, false}, {2000, true, false}, {3000, false, true}};
    for (const auto& r : rows)
    {
        SCOPED_TRACE(r.code);
        const maria_exception e(r.code);
        EXPECT_EQ(e.is_client_error(), r.client);
        EXPECT_EQ(e.is_server_error(), r.server);
        EXPECT_EQ(e.has_error(), r.code != 0);
    }

    // A connection that was never made is not valid, yet has no error either, so has_error() alone
    // does not tell whether it can be used. Here try_execute answers false where execute throws.
    maria_connection closed;
    EXPECT_EQ(closed.type(), sql_type::MariaDB);
    EXPECT_TRUE(closed.is_maria());
    EXPECT_FALSE(closed.valid());
    EXPECT_EQ(closed.error_code(), 0);
    EXPECT_EQ(closed.error_message(), "");
    EXPECT_FALSE(closed.has_error());
    EXPECT_FALSE(closed.ping());
    EXPECT_FALSE(closed.try_execute("SELECT 1"));
    EXPECT_THROW(closed.execute("SELECT 1"), maria_exception);
}

using maria_connection_test = test::maria_test;

TEST_F(maria_connection_test, executes_pings_and_counts_found_rows)
{
    EXPECT_TRUE(connection->valid());
    EXPECT_TRUE(connection->ping());
    const auto table = make_table("id BIGINT UNSIGNED AUTO_INCREMENT PRIMARY KEY, name VARCHAR(20)");
    EXPECT_EQ(connection->execute("INSERT INTO " + table + " (name) VALUES ('a'), ('b')"), 2)
        << "the command after ping is in step";
    EXPECT_EQ(connection->last_insert_id(), 1u) << "the first id of a multi-row insert";
    EXPECT_EQ(connection->execute("UPDATE " + table + " SET name = 'a' WHERE id = 1"), 1)
        << "a row set to the value it holds still counts";
    EXPECT_TRUE(connection->try_execute("UPDATE " + table + " SET name = 'c'"));

    EXPECT_FALSE(connection->try_execute("SELEC nothing"));
    EXPECT_FALSE(connection->has_error()) << "a text the server refused leaves the connection sound";
    // The number and text of the refusal stay readable although has_error() is false: the two
    // answer different questions, what went wrong last and whether the connection is still usable.
    EXPECT_EQ(connection->error_code(), 1064);
    EXPECT_NE(connection->error_message().find("SQL syntax"), std::string::npos);
    EXPECT_TRUE(connection->try_execute("DO 1"));
    try
    {
        connection->execute("SELEC nothing");
        FAIL() << "bad SQL ran";
    }
    catch (const maria_exception& e)
    {
        EXPECT_NE(e.code(), 0);
    }
    EXPECT_FALSE(connection->has_error()) << "raised or not, a refusal marks nothing";
    // The failure is set by hand on a working connection, so the statement after it succeeds and
    // shows that success does not clear the mark.
    static_cast<maria_connection*>(connection)->remember_failure();
    EXPECT_TRUE(connection->try_execute("DO 1"));
    EXPECT_TRUE(connection->has_error()) << "a remembered failure is kept until the connection is made again";

    // Connecting again replaces the handle with a working one and forgets the failure.
    auto* again = static_cast<maria_connection*>(connection);
    again->connect(pool->host, pool->port, pool->database, pool->user, pool->password, pool->timeout);
    EXPECT_FALSE(again->has_error());
    EXPECT_TRUE(again->ping());
}

TEST_F(maria_connection_test, a_lost_connection_fails_instead_of_reconnecting_and_is_dropped)
{
    const auto table = make_table("id INT PRIMARY KEY");
    // The id must be read while the connection still lives, since the KILL below needs it.
    auto id_query = std::make_shared<maria_query>(connection, "SELECT CONNECTION_ID()");
    id_query->run();
    ASSERT_TRUE(id_query->next());
    const auto id = id_query->get_uint64(0);
    // The query is released before the transaction begins, so it holds no result open on the
    // connection.
    id_query.reset();

    {
        maria_transaction transaction(connection);
        transaction.begin();
        connection->execute("INSERT INTO " + table + " VALUES (1)");

        // The kill comes from a second connection, which leaves the first to discover the loss by
        // itself at its next statement.
        auto killer = pool->create();
        killer->execute("KILL CONNECTION " + std::to_string(id));

        // A silent reconnect would run this outside the transaction, and it would stay.
        EXPECT_THROW(connection->execute("INSERT INTO " + table + " VALUES (2)"), maria_exception);
        EXPECT_TRUE(connection->has_error());
        EXPECT_THROW(transaction.commit(), maria_exception);
        // A commit that failed does not close the transaction. Its destructor therefore runs on a
        // dead connection at the end of this block, while the lease still holds that connection.
        EXPECT_TRUE(transaction.is_open());
    }
    // Counted after the block, when the transaction and the killer are gone, so that ending the
    // lease is the one step that could change the number.
    const auto idle = pool->size();
    lease.reset();
    EXPECT_EQ(pool->size(), idle) << "the failed connection is not returned";

    // The count has to come from another connection, which sees the insert of row 1 only if it was
    // committed.
    sql_connection_proxy fresh;
    const auto count_sql = "SELECT COUNT(*) FROM " + table;
    auto count = std::make_shared<maria_query>(fresh.get(), count_sql);
    count->run();
    ASSERT_TRUE(count->next());
    EXPECT_EQ(count->get_int64(0), 0) << "nothing of the lost transaction was kept";
    count.reset();
    // The table is dropped through the new lease because the old connection is gone, and the
    // fixture's list is emptied to match.
    fresh->execute("DROP TABLE " + table);
    tables.clear();
}

// The server's own number for the session serves both as the target of a KILL and as proof that
// two leases carry the same connection or different ones. It answers 0 when no row comes back, so
// callers check for 0 before they compare. The query is local and is released on return.
std::uint64_t connection_id(sql_connection* connection)
{
    auto query = std::make_shared<maria_query>(connection, "SELECT CONNECTION_ID()");
    query->run();
    return query->next() ? query->get_uint64(0) : 0;
}

// The connector resets the handle's error number when a statement on a dead handle is closed,
// so the connection must remember the failure itself, or the lease pools it and every later
// lease gets the dead connection again.
TEST_F(maria_connection_test, a_connection_killed_under_a_prepared_query_is_dropped_and_the_next_lease_works)
{
    const std::string_view sql = "SELECT ? + 1";
    const struct
    {
        const char* name;
        bool prepared_before_the_kill;
    } cases[] = {
        {"killed between the prepare and the run", true},
        {"killed before the prepare", false},
    };
    auto killer = pool->create();
    // Giving the fixture's lease back puts its connection among the idle ones, where the first
    // doomed lease can take it.
    lease.reset();
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::uint64_t doomed_id = 0;
        // Counted before the lease is taken: with 1 idle, the lease brings it to 0, and a dropped
        // connection leaves it there, which is the idle - 1 expected below.
        const auto idle = pool->size();
        ASSERT_GE(idle, 1u);
        {
            sql_connection_proxy doomed;
            doomed_id = connection_id(doomed.get());
            ASSERT_NE(doomed_id, 0u);
            // Declared outside the try block so that a statement already prepared survives the
            // exception and is closed by the reset further down, not during unwinding.
            std::shared_ptr<maria_statement> statement;
            if (c.prepared_before_the_kill)
                statement = std::make_shared<maria_statement>(doomed.get(), sql);
            killer->execute("KILL CONNECTION " + std::to_string(doomed_id));
            try
            {
                // In the second case the prepare itself meets the dead connection, so it has to
                // stand inside the try block as well.
                if (!statement)
                    statement = std::make_shared<maria_statement>(doomed.get(), sql);
                statement->bind(std::int32_t{1});
                statement->run();
                ADD_FAILURE() << "a killed connection ran a statement";
            }
            catch (const maria_exception&)
            {
            }
            // The statement must be closed before has_error() is read, because closing it is the
            // step that resets the handle's own error number.
            statement.reset();
            EXPECT_TRUE(doomed->has_error()) << "the failure outlives the statement";
        }
        EXPECT_EQ(pool->size(), idle - 1) << "the dead connection is not pooled";

        sql_connection_proxy next;
        const auto next_id = connection_id(next.get());
        // An id of 0 would also differ from the doomed one, so it is ruled out first.
        EXPECT_NE(next_id, 0u);
        EXPECT_NE(next_id, doomed_id);
        auto statement = std::make_shared<maria_statement>(next.get(), sql);
        statement->bind(std::int32_t{41});
        statement->run();
        ASSERT_TRUE(statement->next());
        EXPECT_EQ(statement->get_int64(0), 42);
        statement.reset();
        EXPECT_FALSE(next->has_error());
    }
}

// A statement the server refuses says nothing of the connection that carried it: the lease
// gives it back, and the next lease gets that connection and works on it. A lost connection
// is still dropped, and the next lease gets a new one.
TEST_F(maria_connection_test, a_refused_statement_keeps_its_connection_and_a_lost_one_is_dropped)
{
    const auto table = make_table("id INT PRIMARY KEY");
    // Row 1 is what the duplicate inserts collide with and what the working update finds.
    connection->execute("INSERT INTO " + table + " VALUES (1)");
    const std::string duplicate = "INSERT INTO " + table + " VALUES (1)";
    const std::string prepared_insert = "INSERT INTO " + table + " VALUES (?)";
    // The update changes nothing, but found rows are counted, so it answers 1 on a working
    // connection and can be repeated after each case.
    const std::string working = "UPDATE " + table + " SET id = id WHERE id = 1";
    auto killer = pool->create();
    lease.reset();
    // The id is asked of the connection about to be killed, and the KILL then goes out on the
    // other one.
    const auto kill = [&killer](sql_connection* c) {
        killer->execute("KILL CONNECTION " + std::to_string(connection_id(c)));
    };
    const struct
    {
        const char* name;
        std::function<void(sql_connection*)> fail;
        bool kept;
    } cases[] = {
        {"a duplicate key in a text", [&](sql_connection* c) { EXPECT_THROW(c->execute(duplicate), maria_exception); },
         true},
        {"a syntax error in a text",
         [](sql_connection* c) { EXPECT_THROW(c->execute("SELEC nothing"), maria_exception); }, true},
        {"a syntax error in a text tried", [](sql_connection* c) { EXPECT_FALSE(c->try_execute("SELEC nothing")); },
         true},
        {"a syntax error in a prepared statement",
         [](sql_connection* c) { EXPECT_THROW(std::make_shared<maria_statement>(c, "SELEC ?"), maria_exception); },
         true},
        {"a duplicate key in a prepared statement",
         [&](sql_connection* c) {
             const auto statement = std::make_shared<maria_statement>(c, prepared_insert);
             statement->bind(std::int32_t{1});
             // The prepare succeeds here and the refusal comes at the run, unlike the syntax error
             // above, which the constructor already throws.
             EXPECT_THROW(statement->run(), maria_exception);
         },
         true},
        {"a duplicate key in a transaction, which then commits",
         [&](sql_connection* c) {
             maria_transaction transaction(c);
             transaction.begin();
             c->execute("INSERT INTO " + table + " VALUES (2)");
             // The duplicate fails alone: the transaction stays open, and the commit keeps row 2.
             EXPECT_THROW(c->execute(duplicate), maria_exception);
             transaction.commit();
         },
         true},
        {"the connection lost under a text",
         [&](sql_connection* c) {
             kill(c);
             EXPECT_THROW(c->execute(working), maria_exception);
         },
         false},
        {"the connection lost under a text tried",
         [&](sql_connection* c) {
             kill(c);
             EXPECT_FALSE(c->try_execute(working));
         },
         false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::uint64_t first = 0;
        std::size_t idle = 0;
        {
            sql_connection_proxy failing;
            first = connection_id(failing.get());
            ASSERT_NE(first, 0u);
            // Counted while the lease is out, unlike in the test before: a returned connection
            // makes it idle + 1, and a dropped one leaves it unchanged.
            idle = pool->size();
            c.fail(failing.get());
            EXPECT_EQ(failing->has_error(), !c.kept);
        }
        EXPECT_EQ(pool->size(), c.kept ? idle + 1 : idle);

        sql_connection_proxy next;
        // Compares two truths: the ids must match when the connection was kept and differ when it
        // was lost.
        EXPECT_EQ(connection_id(next.get()) == first, c.kept);
        EXPECT_EQ(next->execute(working), 1) << "the next statement works";
        EXPECT_FALSE(next->has_error());
    }
    sql_connection_proxy check;
    const std::string count_sql = "SELECT COUNT(*) FROM " + table;
    auto count = std::make_shared<maria_query>(check.get(), count_sql);
    count->run();
    ASSERT_TRUE(count->next());
    // Row 1 from the start and row 2 from the committed transaction make 2; the refused inserts
    // added nothing.
    EXPECT_EQ(count->get_int64(0), 2) << "the transaction kept its own row";
}

// A statement refused for a broken key tells which rule it broke (a duplicate entry, a row
// naming no row, a row still named) and which key, never the entry's values, in a text as in a
// prepared statement, and leaves no error line: its caller judges it, as a command answers it
// as the client's refusal. Any other refusal is told apart as none and still logged with its
// text.
TEST_F(maria_connection_test, a_broken_key_is_told_apart_and_left_to_its_caller)
{
    test::temp_folder logs;
    auto root = std::make_shared<shared_entity>();
    auto log = root->add<log_component>();
    log->set_folder(logs.path().string());
    log->set_flag(log_flags::files);
    // The connection finds its log through the global entity, so error lines from here on land in
    // the temporary folder.
    global_entity = root;

    const auto parent = make_table("id INT PRIMARY KEY, name VARCHAR(20) UNIQUE");
    const auto child = make_table("parent_id INT NOT NULL, FOREIGN KEY (parent_id) REFERENCES " + parent + "(id)");
    // The second name is x' for key 'PRIMARY, so the server's message reads "Duplicate entry 'x'
    // for key 'PRIMARY' for key 'name'". Taking the first "for key" as the key's name would give
    // PRIMARY instead of name.
    connection->execute("INSERT INTO " + parent + " VALUES (1, 'one'), (2, 'x'' for key ''PRIMARY')");
    // This row refers to parent 1, which makes the later DELETE of that parent fail.
    connection->execute("INSERT INTO " + child + " VALUES (1)");
    // Returns a function and runs nothing yet, so that both the prepare and the run throw inside
    // the loop's try block. The SQL is captured by value because the string built for the table of
    // cases does not last until then.
    const auto prepared = [this](std::string sql, std::int32_t value) {
        return [this, sql, value] {
            const auto statement = std::make_shared<maria_statement>(connection, sql);
            statement->bind(value);
            statement->run();
        };
    };
    const auto text = [this](std::string sql) { return [this, sql] { connection->execute(sql); }; };
    // The foreign key was declared without a name, so InnoDB names it after the table, with
    // _ibfk_1 for the first.
    const std::string foreign_key = "foreign key " + child + "_ibfk_1 on " + child;
    const struct
    {
        const char* name;
        std::function<void()> run;
        sql_constraint broken;
        std::string key;
    } cases[] = {
        {"a primary key taken in a text", text("INSERT INTO " + parent + " VALUES (1, 'two')"),
         sql_constraint::unique_key, "unique key PRIMARY on " + parent},
        {"a primary key taken in a prepared statement", prepared("INSERT INTO " + parent + " VALUES (?, 'two')", 1),
         sql_constraint::unique_key, "unique key PRIMARY on " + parent},
        {"a unique name but for case", text("INSERT INTO " + parent + " VALUES (3, 'ONE')"),
         sql_constraint::unique_key, "unique key name on " + parent},
        {"a unique name that reads as the server's words",
         text("UPDATE " + parent + " SET name = 'x'' for key ''PRIMARY' WHERE id = 1"), sql_constraint::unique_key,
         "unique key name on " + parent},
        {"a row naming no row in a text", text("INSERT INTO " + child + " VALUES (9)"), sql_constraint::foreign_key,
         foreign_key},
        {"a row naming no row in a prepared statement", prepared("INSERT INTO " + child + " VALUES (?)", 9),
         sql_constraint::foreign_key, foreign_key},
        {"a row still named", prepared("DELETE FROM " + parent + " WHERE id = ?", 1), sql_constraint::foreign_key,
         foreign_key},
        {"a syntax error", prepared("SELEC ?", 1), sql_constraint::none, ""},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        try
        {
            c.run();
            FAIL() << "the statement ran";
        }
        catch (const sql_exception& e)
        {
            EXPECT_EQ(e.constraint(), c.broken);
            // The constraint must agree with what the code alone gives, and the reference cast
            // throws if the exception is not a maria_exception.
            EXPECT_EQ(e.constraint(), maria_exception::constraint_of(dynamic_cast<const maria_exception&>(e).code()));
            // The whole string is compared, so an entry's value anywhere in it would fail the
            // case.
            EXPECT_EQ(e.broken_key(), c.key) << e.what();
        }
        EXPECT_FALSE(connection->has_error());
    }
    // The child goes first, since its foreign key would stop the parent from being dropped.
    connection->execute("DROP TABLE " + child);
    global_entity.reset();

    const std::string lines = read_file(logs.path() / "error.log");
    // Finding the syntax error proves that logging worked; without it, the absences checked next
    // would also hold for a log that received nothing.
    EXPECT_NE(lines.find("|error|SQL: SELEC ?"), std::string::npos) << lines;
    EXPECT_EQ(lines.find("SQL: INSERT"), std::string::npos) << lines;
    EXPECT_EQ(lines.find("SQL: DELETE"), std::string::npos) << lines;
    EXPECT_EQ(lines.find("Duplicate entry"), std::string::npos) << lines;
    EXPECT_EQ(lines.find("foreign key constraint fails"), std::string::npos) << lines;
}

} // namespace
} // namespace tav
