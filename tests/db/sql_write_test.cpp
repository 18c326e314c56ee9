/*
 * Runs the INSERT, UPDATE, upsert, touch and DELETE helpers against an SQLite database and reads
 * the rows back to see what was stored. Plain inserts answer the new id, the returning form
 * answers the requested column, and the other helpers answer a number of affected rows. Most tests
 * hold one leased connection throughout; the last uses the overloads that lease for each call and
 * checks which failures cost the pool its connection.
 */
#include "core/clock.h"
#include "db/sql_connection.h"
#include "db/sql_factory.h"
#include "db/sql_read.h"
#include "db/sql_transaction.h"
#include "db/sql_write.h"
#include "db/sqlite/sqlite_exception.h"
#include "sqlite_fixture.h"

namespace tav {
namespace {

class sql_write_test : public test::sqlite_fixture
{
protected:
    void SetUp() override
    {
        sqlite_fixture::SetUp();
        sql_connection_proxy lease;
        // The UNIQUE name and the two-column primary key give the conflict cases something to
        // collide with. The id is left to SQLite, which counts up from 1 in an empty table, and
        // the tests rely on those ids.
        lease->execute(
            "CREATE TABLE channel(id INTEGER PRIMARY KEY, name TEXT UNIQUE, modified INTEGER, note TEXT);"
            "CREATE TABLE user_channel_state(owner_id INTEGER, channel_id INTEGER, last_read_id INTEGER, "
            "muted INTEGER, modified INTEGER, PRIMARY KEY(owner_id, channel_id));");
    }

    // Reads back one channel by id; the result is an empty pointer if there is no such row.
    std::shared_ptr<sql_row> channel(sql_connection* c, std::uint64_t id)
    {
        return sql_select_row_where(c, "channel", "id,name,modified,note", {id, "id"});
    }
};

TEST_F(sql_write_test, inserts_answer_the_new_id_and_bind_null_in_place)
{
    sql_connection_proxy lease;
    sql_connection* c = lease.get();
    // The null in the middle keeps its placeholder. Were it skipped while binding, "n" would end
    // up in modified instead of note, which the checks below would notice.
    EXPECT_EQ(sql_insert(c, "channel", {{"one", "name"}, {nullptr, "modified"}, {"n", "note"}}), 1u);
    EXPECT_EQ(sql_insert_column(c, "channel", {"two", "name"}), 2u);
    auto row = channel(c, 1);
    ASSERT_TRUE(row);
    EXPECT_TRUE(row->get("modified").is_null());
    EXPECT_EQ(row->get_string("note"), "n");

    // A plain throw check could not look at the code. 2067 is SQLite's extended result code for a
    // broken UNIQUE constraint, where the general constraint code would be 19.
    try {
        sql_insert_column(c, "channel", {"one", "name"});
        FAIL() << "inserted a duplicate";
    } catch (const sqlite_exception& e) {
        EXPECT_EQ(e.code(), 2067);
    }
    EXPECT_EQ(sql_insert_ignore_column(c, "channel", {"one", "name"}), 0);
    // The conflict drops the whole row, so the existing note stays "n" and is not replaced by
    // "changed".
    EXPECT_EQ(sql_insert_ignore(c, "channel", {{"one", "name"}, {"changed", "note"}}), 0);
    EXPECT_EQ(channel(c, 1)->get_string("note"), "n");
    // This is a row count and not an id: the new row itself gets id 3.
    EXPECT_EQ(sql_insert_ignore(c, "channel", {{"three", "name"}}), 1);
    EXPECT_EQ(sql_count(c, "channel"), 3u);

    // No row inserted: 0, not the id of an earlier insert.
    c->execute("CREATE TRIGGER skip BEFORE INSERT ON channel WHEN NEW.name = 'skipped' BEGIN SELECT RAISE(IGNORE); END");
    // The trigger abandons the insert without an error, and SQLite would still report 3 as the
    // last inserted id. The helper therefore has to notice that no row was added.
    EXPECT_EQ(sql_insert_column(c, "channel", {"skipped", "name"}), 0u);
}

TEST_F(sql_write_test, updates_bind_assignments_then_conditions)
{
    sql_connection_proxy lease;
    sql_connection* c = lease.get();
    sql_insert(c, "channel", {{"a", "name"}, {std::uint64_t(5), "modified"}, {"x", "note"}});
    sql_insert(c, "channel", {{"b", "name"}, {std::uint64_t(5), "modified"}, {"x", "note"}});
    sql_insert(c, "channel", {{"c", "name"}, {nullptr, "modified"}, {"x", "note"}});

    EXPECT_EQ(sql_update_column_where(c, "channel", {std::uint64_t(9), "modified"}, {std::uint64_t(1), "id"}), 1);
    EXPECT_EQ(channel(c, 1)->get_uint64("modified"), 9u);
    // The null assignment is written into the statement and takes no parameter, so 6 is bound
    // first and "b" second. A null that was counted here would shift both.
    EXPECT_EQ(sql_update_where(c, "channel", {{nullptr, "note"}, {std::uint64_t(6), "modified"}}, {"b", "name"}), 1);
    auto b = channel(c, 2);
    EXPECT_TRUE(b->get("note").is_null());
    EXPECT_EQ(b->get_uint64("modified"), 6u);
    // All three rows have the note "x", but only c has no modified value, so exactly one row
    // changes.
    EXPECT_EQ(sql_update_column_where_all(c, "channel", {"y", "note"}, {{nullptr, "modified"}, {"c", "name"}}), 1);
    EXPECT_EQ(channel(c, 3)->get_string("note"), "y");
    // Matches only because the first update above set modified to 9 in row a.
    EXPECT_EQ(sql_update_where_all(c, "channel", {{"z", "note"}}, {{std::uint64_t(9), "modified"}, {"a", "name"}}), 1);
    // Matching nothing is a result of 0, not an error.
    EXPECT_EQ(sql_update_where(c, "channel", {{"w", "note"}}, {std::uint64_t(99), "id"}), 0);
    // Without a condition the update reaches all three rows.
    EXPECT_EQ(sql_update_column(c, "channel", {std::uint64_t(1), "modified"}), 3);
    EXPECT_EQ(sql_update(c, "channel", {{"v", "note"}, {std::uint64_t(2), "modified"}}), 3);
    EXPECT_EQ(sql_count_where(c, "channel", {"v", "note"}), 3u);
}

TEST_F(sql_write_test, upserts_store_null_in_place_and_on_conflict)
{
    sql_connection_proxy lease;
    sql_connection* c = lease.get();
    const sql_column_values first{{std::uint64_t(1), "owner_id"},
                                  {std::uint64_t(2), "channel_id"},
                                  {nullptr, "last_read_id"},
                                  {true, "muted"}};
    EXPECT_EQ(sql_upsert(c, "user_channel_state", first), 1);
    // Puts a value in place first; otherwise the column would already be NULL and the second
    // upsert could not be seen to clear it.
    sql_update_column(c, "user_channel_state", {std::uint64_t(4), "last_read_id"});
    const sql_column_values second{{std::uint64_t(1), "owner_id"},
                                   {std::uint64_t(2), "channel_id"},
                                   {nullptr, "last_read_id"},
                                   {false, "muted"}};
    // The same owner and channel hit the primary key, so the row is updated. The answer is 1 as it
    // was for the insert, and so does not tell which of the two happened.
    EXPECT_EQ(sql_upsert(c, "user_channel_state", second), 1);
    auto row = sql_select_row(c, "user_channel_state", "last_read_id,muted");
    ASSERT_TRUE(row);
    EXPECT_TRUE(row->get("last_read_id").is_null());
    EXPECT_FALSE(row->get_bool("muted"));
    EXPECT_EQ(sql_count(c, "user_channel_state"), 1u);
    // Here the conflict comes from the UNIQUE name and not from the primary key. The single column
    // is then set to the value it already has, and the table keeps one row.
    EXPECT_EQ(sql_upsert_column(c, "channel", {"solo", "name"}), 1);
    EXPECT_EQ(sql_upsert_column(c, "channel", {"solo", "name"}), 1);
    EXPECT_EQ(sql_count(c, "channel"), 1u);
}

TEST_F(sql_write_test, insert_or_touch_refreshes_only_modified)
{
    sql_connection_proxy lease;
    sql_connection* c = lease.get();
    const sql_column_values values{{std::uint64_t(1), "owner_id"},
                                   {std::uint64_t(2), "channel_id"},
                                   {std::uint64_t(3), "last_read_id"},
                                   {std::uint64_t(0), "modified"}};
    EXPECT_EQ(sql_insert_or_touch(c, "user_channel_state", values), 1);
    // Taken after the insert and before the conflict, so together with the reading below it
    // brackets the moment of the touch.
    auto before = static_cast<std::uint64_t>(system_milliseconds());
    const sql_column_values again{{std::uint64_t(1), "owner_id"},
                                  {std::uint64_t(2), "channel_id"},
                                  {std::uint64_t(7), "last_read_id"},
                                  {std::uint64_t(0), "modified"}};
    // The list passes 7 and 0, but on a conflict neither is stored: last_read_id stays 3 and
    // modified gets the current time.
    EXPECT_EQ(sql_insert_or_touch(c, "user_channel_state", again), 1);
    auto after = static_cast<std::uint64_t>(system_milliseconds());
    auto row = sql_select_row(c, "user_channel_state", "last_read_id,modified");
    EXPECT_EQ(row->get_uint64("last_read_id"), 3u);
    EXPECT_GE(row->get_uint64("modified"), before);
    EXPECT_LE(row->get_uint64("modified"), after);

    EXPECT_EQ(sql_insert_or_touch_column(c, "channel", {"t", "name"}), 1);
    // The list does not mention modified, yet the conflict still sets it.
    EXPECT_EQ(sql_insert_or_touch_column(c, "channel", {"t", "name"}), 1);
    EXPECT_GE(select_uint64_by(c, "channel", "modified", {"t", "name"}), before);
}

TEST_F(sql_write_test, insert_or_touch_returning_answers_the_inserted_or_the_touched_row)
{
    sql_connection_proxy lease;
    sql_connection* c = lease.get();
    const std::uint64_t first = sql_insert_or_touch_returning(c, "channel", "id", {{"a", "name"}, {"x", "note"}});
    const std::uint64_t second = sql_insert_or_touch_returning(c, "channel", "id", {{"b", "name"}});
    EXPECT_NE(first, 0u);
    EXPECT_NE(second, first);
    // The insert left modified NULL, which this getter reads as 0. That makes the later check for
    // a nonzero value proof of the touch.
    EXPECT_EQ(select_uint64_by(c, "channel", "modified", {"a", "name"}), 0u);
    // A conflict touches the existing row and answers it; nothing else changes.
    EXPECT_EQ(sql_insert_or_touch_returning(c, "channel", "id", {{"a", "name"}, {"y", "note"}}), first);
    EXPECT_NE(select_uint64_by(c, "channel", "modified", {"a", "name"}), 0u);
    EXPECT_EQ(select_string_by(c, "channel", "note", {"a", "name"}), "x");
    EXPECT_EQ(sql_count(c, "channel"), 2u);
}

TEST_F(sql_write_test, removes)
{
    sql_connection_proxy lease;
    sql_connection* c = lease.get();
    for (const char* name : {"a", "b", "c", "d"})
        sql_insert(c, "channel", {{sql_variant(name), "name"}});
    // Gives a a modified value, so the next delete by NULL takes only b, c and d.
    sql_update_column_where(c, "channel", {std::uint64_t(1), "modified"}, {"a", "name"});
    EXPECT_EQ(sql_remove_where(c, "channel", {nullptr, "modified"}), 3);
    EXPECT_EQ(sql_remove_where(c, "channel", {"zz", "name"}), 0);
    sql_insert(c, "channel", {{"e", "name"}, {std::uint64_t(2), "modified"}});
    // Both conditions must hold, and row a, whose modified is 1, meets neither.
    EXPECT_EQ(sql_remove_where_all(c, "channel", {{"e", "name"}, {std::uint64_t(2), "modified"}}), 1);
    EXPECT_EQ(sql_remove_all(c, "channel"), 1);
    EXPECT_EQ(sql_count(c, "channel"), 0u);
}

TEST_F(sql_write_test, a_transaction_left_open_rolls_every_write_back)
{
    sql_connection_proxy lease;
    sql_connection* c = lease.get();
    // Written before the transaction begins, so it is committed on its own and survives the
    // rollback.
    sql_insert_column(c, "channel", {"kept", "name"});
    try {
        // The transaction object lives inside the try block, so the exception destroys it before
        // the handler is entered. Its end without a commit is what undoes the writes, and the
        // connection can be used again right after.
        auto transaction = sql_create_transaction(c);
        transaction->begin();
        sql_insert_column(c, "channel", {"new", "name"});
        sql_update_column_where(c, "channel", {"edited", "note"}, {"kept", "name"});
        // The name already exists, so this throws and the commit below is never reached.
        sql_insert_column(c, "channel", {"kept", "name"}); // fails: the command's error path
        transaction->commit();
    } catch (const sqlite_exception&) {
    }
    EXPECT_EQ(sql_count(c, "channel"), 1u);
    // The update of the kept row was undone as well, not just the insert of the new one.
    EXPECT_TRUE(channel(c, 1)->get("note").is_null());
}

TEST_F(sql_write_test, pooled_writes_commit_on_their_own_and_drop_a_failed_connection)
{
    EXPECT_EQ(sql_insert_column("channel", {"a", "name"}), 1u);
    EXPECT_EQ(sql_update_column_where("channel", {"n", "note"}, {std::uint64_t(1), "id"}), 1);
    EXPECT_EQ(pool->size(), 1u);
    // A broken key refuses the statement alone: its connection goes back to the pool.
    EXPECT_THROW(sql_insert_column("channel", {"a", "name"}), sqlite_exception);
    EXPECT_EQ(pool->size(), 1u);
    // Any other failure drops it.
    EXPECT_THROW(sql_insert_column("missing", {"a", "name"}), sqlite_exception);
    EXPECT_EQ(pool->size(), 0u);
    // Runs on a newly opened connection, since the pool was left empty.
    EXPECT_EQ(sql_upsert("channel", {{"b", "name"}}), 1);
    // Row a was written over the dropped connection. Finding it from another one shows that the
    // pooled writes had been committed.
    EXPECT_EQ(sql_remove_where("channel", {"n", "note"}), 1);
    // Only b is left by now.
    EXPECT_EQ(sql_remove_all("channel"), 1);
    EXPECT_EQ(pool->size(), 1u);
}

} // namespace
} // namespace tav
