/*
 * Runs the SELECT helpers against an SQLite database and checks their answers for a match, no
 * match, NULL and failure. SetUp seeds two tables; the tests then lease a connection from the pool
 * and pass it to the helpers, except the last one, whose overloads lease for themselves. The
 * expected numbers come from the three seeded rows, so a change to the seed must be followed
 * through the assertions.
 */
#include "db/sql_connection.h"
#include "db/sql_factory.h"
#include "db/sql_query.h"
#include "db/sql_read.h"
#include "db/sqlite/sqlite_exception.h"
#include "sqlite_fixture.h"

namespace tav {
namespace {

class sql_read_test : public test::sqlite_fixture
{
protected:
    void SetUp() override
    {
        // The fixture has to be set up first: the lease below names no database and relies on what
        // the fixture has prepared.
        sqlite_fixture::SetUp();
        sql_connection_proxy lease;
        // Rows 1 and 2 share owner 7, rows 2 and 3 have no image, and only row 2 is in both
        // groups. One condition thus matches two rows and both together match one, which tells AND
        // from OR. Table empty serves the cases without rows.
        lease->execute("CREATE TABLE room(id INTEGER PRIMARY KEY, name TEXT, image_hash BLOB, owner_id INTEGER);"
                       "CREATE TABLE empty(id INTEGER PRIMARY KEY);"
                       "INSERT INTO room VALUES(1, 'lobby', x'0102', 7), (2, 'hall', NULL, 7), (3, 'attic', NULL, 8);");
    }
};

TEST_F(sql_read_test, counts_and_existence)
{
    sql_connection_proxy lease;
    sql_connection* c = lease.get();
    const sql_column_value owner7{std::uint64_t(7), "owner_id"};
    // A null value has to become IS NULL, which matches rows 2 and 3. In SQL, image_hash = NULL
    // would match no row at all.
    const sql_column_value no_image{nullptr, "image_hash"};
    EXPECT_EQ(sql_count(c, "room"), 3u);
    EXPECT_EQ(sql_count(c, "empty"), 0u);
    EXPECT_EQ(sql_count_where(c, "room", owner7), 2u);
    EXPECT_EQ(sql_count_where(c, "room", no_image), 2u);
    EXPECT_EQ(sql_count_where_all(c, "room", {owner7, no_image}), 1u);
    EXPECT_TRUE(sql_exists_where(c, "room", owner7));
    EXPECT_FALSE(sql_exists_where(c, "room", {std::uint64_t(9), "owner_id"}));
    EXPECT_TRUE(sql_exists_where_all(c, "room", {owner7, {"hall", "name"}}));
    // The name exists, but under owner 8, so one true condition is not enough.
    EXPECT_FALSE(sql_exists_where_all(c, "room", {owner7, {"attic", "name"}}));
}

TEST_F(sql_read_test, rows_are_found_by_column_name)
{
    sql_connection_proxy lease;
    auto row = sql_select_row_where(lease.get(), "room", "id,name,image_hash", {std::uint64_t(1), "id"});
    ASSERT_TRUE(row);
    EXPECT_EQ(row->size(), 3u);
    EXPECT_EQ(row->get_uint64("id"), 1u);
    EXPECT_EQ(row->get_string("name"), "lobby");
    EXPECT_TRUE(row->get("image_hash").blob());
    // This getter is given the hashed key instead of the name. The blob comes back as its two raw
    // bytes, not as hex text.
    EXPECT_EQ(row->get_string_view(sql_column_key("image_hash")), std::string("\x01\x02"));
    EXPECT_EQ(row->get("id").tag(), sql_tag::int64);

    // Rows 1 and 2 both match and the first one read is returned. The query has no ORDER BY, so id
    // 1 rests on SQLite scanning this table by its integer key.
    auto first = sql_select_row_where(lease.get(), "room", "id", {std::uint64_t(7), "owner_id"});
    ASSERT_TRUE(first);
    EXPECT_EQ(first->get_uint64("id"), 1u);
    EXPECT_FALSE(sql_select_row_where(lease.get(), "room", "id", {std::uint64_t(9), "owner_id"}));
    EXPECT_TRUE(sql_select_row(lease.get(), "room", "name"));
    EXPECT_FALSE(sql_select_row(lease.get(), "empty", "id"));

    // Both result columns are called id, with 3 for the real id and 8 for the owner. The row keeps
    // the first and drops the second, so its size is 1.
    auto twice = sql_select_row_where_all(lease.get(), "room", "id, owner_id AS id", {{std::uint64_t(3), "id"}});
    ASSERT_TRUE(twice);
    EXPECT_EQ(twice->size(), 1u);
    EXPECT_EQ(twice->get_uint64("id"), 3u);
}

TEST_F(sql_read_test, values_and_lists)
{
    sql_connection_proxy lease;
    sql_connection* c = lease.get();
    // Two columns are selected, but a value helper hands back only the first, here the name.
    auto name = sql_select_value_where(c, "room", "name, id", {std::uint64_t(2), "id"});
    ASSERT_TRUE(name);
    EXPECT_EQ(name->get<std::string>(), "hall");
    EXPECT_FALSE(sql_select_value_where_all(c, "room", "name", {{std::uint64_t(2), "id"}, {nullptr, "owner_id"}}));

    auto rows = sql_select_rows_where(c, "room", "id", {std::uint64_t(7), "owner_id"});
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0]->get_uint64("id"), 1u);
    EXPECT_EQ(rows[1]->get_uint64("id"), 2u);
    EXPECT_EQ(sql_select_rows(c, "room", "id").size(), 3u);
    EXPECT_TRUE(sql_select_rows(c, "empty", "id").empty());
    // Rows 2 and 3 have no image; owner 8 narrows them to row 3.
    EXPECT_EQ(sql_select_rows_where_all(c, "room", "id", {{nullptr, "image_hash"}, {std::uint64_t(8), "owner_id"}}).size(),
              1u);

    EXPECT_EQ(sql_select_values(c, "room", "id").size(), 3u);
    auto names = sql_select_values_where(c, "room", "name", {nullptr, "image_hash"});
    ASSERT_EQ(names.size(), 2u);
    EXPECT_EQ(names[1]->get<std::string>(), "attic");
    EXPECT_EQ(sql_select_values_where_all(c, "room", "id", {{std::uint64_t(7), "owner_id"}}).size(), 2u);

    EXPECT_EQ(select_uint64_by(c, "room", "owner_id", {"attic", "name"}), 8u);
    EXPECT_EQ(select_uint64(c, "room", "id", {{"hall", "name"}, {std::uint64_t(7), "owner_id"}}), 2u);
    // A missing row reads as 0, so a caller cannot tell it from a stored 0 by this result.
    EXPECT_EQ(select_uint64_by(c, "room", "id", {"cellar", "name"}), 0u);
    EXPECT_EQ(select_string_by(c, "room", "image_hash", {std::uint64_t(1), "id"}), std::string("\x01\x02"));
    EXPECT_EQ(select_string(c, "room", "image_hash", {{std::uint64_t(2), "id"}}), "");
}

TEST_F(sql_read_test, hostile_values_are_bound_never_spliced)
{
    sql_connection_proxy lease;
    const sql_column_value hostile{"x' OR '1'='1", "name"};
    // Spliced into the statement, this text would close the quote and make the condition true for
    // all three rows. Bound as a parameter it is one string that equals no name, so the count is
    // 0.
    EXPECT_EQ(sql_count_where(lease.get(), "room", hostile), 0u);
    EXPECT_TRUE(sql_select_rows_where(lease.get(), "room", "id", hostile).empty());
    EXPECT_EQ(sql_count(lease.get(), "room"), 3u);
}

TEST_F(sql_read_test, fetch_operations_read_a_run_query)
{
    sql_connection_proxy lease;
    auto query = sql_prepare_query(lease.get(), "SELECT id FROM room ORDER BY id");
    query->run();
    auto first = sql_fetch_value(query);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->get<std::int64_t>(), 1);
    // Fetching continues from the current position: the value above used up row 1, so rows 2 and 3
    // remain.
    auto rest = sql_fetch_values(query);
    ASSERT_EQ(rest.size(), 2u);
    EXPECT_EQ(rest[1]->get<std::int64_t>(), 3);

    // This query is passed on without a call to run(), and its rows still arrive.
    auto rows = sql_fetch_rows(sql_prepare_query(lease.get(), "SELECT id, name FROM room WHERE id > 1"));
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0]->get_string("name"), "hall");
    EXPECT_FALSE(sql_fetch_row(sql_prepare_query(lease.get(), "SELECT id FROM empty")));
}

TEST_F(sql_read_test, pooled_forms_lease_for_the_call)
{
    EXPECT_EQ(sql_count("room"), 3u);
    EXPECT_EQ(sql_count_where("room", {std::uint64_t(7), "owner_id"}), 2u);
    EXPECT_TRUE(sql_exists_where("room", {"hall", "name"}));
    EXPECT_EQ(sql_select_rows("room", "id").size(), 3u);
    // One connection served all the calls above, because each gave its lease back before the next
    // began.
    EXPECT_EQ(pool->size(), 1u);

    // A failing operation ends its lease before the exception leaves.
    EXPECT_THROW(sql_count("missing"), sqlite_exception);
    EXPECT_EQ(pool->size(), 0u);
    EXPECT_THROW(sql_select_row_where("room", "nope", {std::uint64_t(1), "id"}), sqlite_exception);
    // The pool recovers by itself: a new connection takes the place of the dropped one.
    EXPECT_EQ(sql_count("room"), 3u);
    EXPECT_EQ(pool->size(), 1u);
}

} // namespace
} // namespace tav
