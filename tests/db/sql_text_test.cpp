/*
 * Pins the exact SQL text that the builders write, without opening a database. Values never appear
 * in these statements: a builder writes a placeholder, or NULL wording where the position calls
 * for it, and the caller binds the rest in the same order. A stub connection supplies the backend
 * type for the statements whose wording depends on it. One test compares whole texts, one checks
 * that the stream overloads agree with the string ones, and one checks that empty lists throw.
 */
#include "db/sql_connection.h"
#include "db/sql_exception.h"
#include "db/sql_text.h"

#include <gtest/gtest.h>

#include <sstream>
#include <type_traits>

namespace tav {
namespace {

// Names can only come from constants of the code, never from a run-time text.
static_assert(!std::is_constructible_v<sql_name, std::string>);
// A pointer is refused although a string literal could decay to one, because a pointer may also
// refer to text built at run time.
static_assert(!std::is_constructible_v<sql_name, const char*>);
static_assert(!std::is_constructible_v<sql_name, std::string_view>);
// An array of const char, which is the type of a literal, converts implicitly. The size 5 stands
// for a four-letter name such as "room" with its terminator, and it is what lets the calls below
// pass names directly.
static_assert(std::is_convertible_v<const char (&)[5], sql_name>);

// Only the wording choice is asked of a connection here.
class wording_connection final : public sql_connection
{
public:
    // The overrides below are inert and return fixed results. A builder that began to depend on
    // more than type() would get meaningless answers from this class.
    explicit wording_connection(sql_type type) : type_(type) {}
    void close() override {}
    int execute(std::string_view) override { return 0; }
    bool ping() override { return true; }
    bool try_execute(std::string_view) override { return true; }
    bool has_error() const override { return false; }
    void set_lock_wait(bool) override {}
    std::uint64_t last_insert_id() const override { return 0; }
    int error_code() const override { return 0; }
    std::string error_message() const override { return {}; }
    void* handle() const override { return nullptr; }
    sql_type type() const override { return type_; }

private:
    sql_type type_;
};

TEST(sql_text_test, texts_of_both_wordings)
{
    const wording_connection maria(sql_type::MariaDB);
    const wording_connection sqlite(sql_type::SQLite);
    // A backend that is neither of the two still needs a wording; the upsert for it is expected to
    // use ON CONFLICT, as SQLite does.
    const wording_connection none(sql_type::None);
    const sql_column_value id{std::uint64_t(1), "id"};
    // Assignment and condition have the same type, so swapping them in a call still compiles. In
    // the first row of the table modified is the assignment and id the condition, which gives SET
    // modified = ? WHERE id = ?.
    const sql_column_value modified{std::uint64_t(2), "modified"};
    const sql_column_value null_quoted{nullptr, "quoted_id"};
    // The null in third place shows how one list is written twice in an upsert. VALUES keeps a
    // placeholder for it, giving four, while the update part writes last_read_id = NULL and has
    // three. The statement therefore takes seven parameters for four columns, and the binding code
    // must skip the null the second time.
    const sql_column_values state{{std::uint64_t(1), "owner_id"},
                                  {std::uint64_t(2), "channel_id"},
                                  {nullptr, "last_read_id"},
                                  {true, "muted"}};
    // Mixes a bound condition with a null one: the first takes a placeholder, the second becomes
    // IS NULL and takes no parameter.
    const sql_column_values count_conditions{{std::uint64_t(1), "owner_id"}, null_quoted};
    // The numbers 1, 2 and 3 do not show up in the expected texts. Three entries are enough to see
    // the separators, a comma in column and SET lists and AND between conditions, with none left
    // over at the end.
    const sql_column_values abc{{1, "a"}, {2, "b"}, {3, "c"}};

    struct row { const char* name; std::string text; const char* expected; };
    // The table covers both wordings of the conflict clauses. MariaDB has INSERT IGNORE and ON
    // DUPLICATE KEY UPDATE, where SQLite puts ON CONFLICT DO NOTHING or DO UPDATE SET behind the
    // values. LIMIT is the exception to placeholders: its number is written into the text, and the
    // largest 64-bit value checks that it is treated as unsigned.
    const row rows[] = {
        {"update where", sql_update_column_where_text("channel", modified, id),
         "UPDATE channel SET modified = ? WHERE id = ?"},
        {"select where", sql_select_where_text("user", "ed25519_public_key,name", id),
         "SELECT ed25519_public_key,name FROM user WHERE id = ?"},
        {"upsert sqlite", sql_upsert_text(&sqlite, "user_channel_state", state),
         "INSERT INTO user_channel_state(owner_id, channel_id, last_read_id, muted) VALUES(?, ?, ?, ?) "
         "ON CONFLICT DO UPDATE SET owner_id = ?, channel_id = ?, last_read_id = NULL, muted = ?"},
        {"upsert maria", sql_upsert_text(&maria, "user_channel_state", state),
         "INSERT INTO user_channel_state(owner_id, channel_id, last_read_id, muted) VALUES(?, ?, ?, ?) "
         "ON DUPLICATE KEY UPDATE owner_id = ?, channel_id = ?, last_read_id = NULL, muted = ?"},
        {"upsert other backend", sql_upsert_column_text(&none, "t", id),
         "INSERT INTO t(id) VALUES(?) ON CONFLICT DO UPDATE SET id = ?"},
        {"upsert column maria", sql_upsert_column_text(&maria, "t", null_quoted),
         "INSERT INTO t(quoted_id) VALUES(?) ON DUPLICATE KEY UPDATE quoted_id = NULL"},
        {"count where all", sql_count_where_all_text("room_text", count_conditions),
         "SELECT COUNT(*) FROM room_text WHERE owner_id = ? AND quoted_id IS NULL"},
        {"count", sql_count_text("room"), "SELECT COUNT(*) FROM room"},
        {"count where one", sql_count_where_text("room", id), "SELECT COUNT(*) FROM room WHERE id = ?"},
        {"count where list of one", sql_count_where_all_text("room", {id}), "SELECT COUNT(*) FROM room WHERE id = ?"},
        {"exists", sql_exists_where_text("room", null_quoted), "SELECT 1 FROM room WHERE quoted_id IS NULL"},
        {"exists all", sql_exists_where_all_text("room", abc), "SELECT 1 FROM room WHERE a = ? AND b = ? AND c = ?"},
        {"remove", sql_remove_text("note"), "DELETE FROM note"},
        {"remove where", sql_remove_where_text("note", id), "DELETE FROM note WHERE id = ?"},
        {"remove where all", sql_remove_where_all_text("note", abc), "DELETE FROM note WHERE a = ? AND b = ? AND c = ?"},
        {"select", sql_select_text("user", "id, name"), "SELECT id, name FROM user"},
        {"select where all", sql_select_where_all_text("user", "id", abc), "SELECT id FROM user WHERE a = ? AND b = ? AND c = ?"},
        {"update column", sql_update_column_text("t", null_quoted), "UPDATE t SET quoted_id = NULL"},
        {"update column where all", sql_update_column_where_all_text("t", modified, abc),
         "UPDATE t SET modified = ? WHERE a = ? AND b = ? AND c = ?"},
        {"update", sql_update_text("t", abc), "UPDATE t SET a = ?, b = ?, c = ?"},
        {"update where", sql_update_where_text("t", {null_quoted, modified}, id),
         "UPDATE t SET quoted_id = NULL, modified = ? WHERE id = ?"},
        {"update where all", sql_update_where_all_text("t", abc, {null_quoted}),
         "UPDATE t SET a = ?, b = ?, c = ? WHERE quoted_id IS NULL"},
        {"insert column", sql_insert_column_text("t", null_quoted), "INSERT INTO t(quoted_id) VALUES(?)"},
        {"insert", sql_insert_text("t", abc), "INSERT INTO t(a, b, c) VALUES(?, ?, ?)"},
        {"where", sql_where_text(null_quoted), "WHERE quoted_id IS NULL"},
        {"where all", sql_where_all_text(abc), "WHERE a = ? AND b = ? AND c = ?"},
        {"order by", sql_order_by_text("created DESC"), "ORDER BY created DESC"},
        {"limit 0", sql_limit_text(0), "LIMIT 0"},
        {"limit max", sql_limit_text(18446744073709551615ull), "LIMIT 18446744073709551615"},
        {"insert ignore sqlite", sql_insert_ignore_text(&sqlite, "t", abc),
         "INSERT INTO t(a, b, c) VALUES(?, ?, ?) ON CONFLICT DO NOTHING"},
        {"insert ignore maria", sql_insert_ignore_text(&maria, "t", abc), "INSERT IGNORE INTO t(a, b, c) VALUES(?, ?, ?)"},
        {"insert ignore column sqlite", sql_insert_ignore_column_text(&sqlite, "t", id),
         "INSERT INTO t(id) VALUES(?) ON CONFLICT DO NOTHING"},
        {"insert ignore column maria", sql_insert_ignore_column_text(&maria, "t", id), "INSERT IGNORE INTO t(id) VALUES(?)"},
        {"upsert returning column", sql_upsert_returning_column_text(&sqlite, "t", "id", null_quoted),
         "INSERT INTO t(quoted_id) VALUES(?) ON CONFLICT DO UPDATE SET quoted_id = ? RETURNING id"},
        {"upsert returning column maria", sql_upsert_returning_column_text(&maria, "t", "id", id),
         "INSERT INTO t(id) VALUES(?) ON DUPLICATE KEY UPDATE id = ? RETURNING id"},
        {"upsert returning", sql_upsert_returning_text(&sqlite, "t", "id", {null_quoted, modified}),
         "INSERT INTO t(quoted_id, modified) VALUES(?, ?) ON CONFLICT DO UPDATE SET quoted_id = NULL, modified = ? "
         "RETURNING id"},
        {"upsert returning maria", sql_upsert_returning_text(&maria, "t", "id", {modified}),
         "INSERT INTO t(modified) VALUES(?) ON DUPLICATE KEY UPDATE modified = ? RETURNING id"},
    };
    for (const auto& r : rows) {
        // All rows share one assertion, so the trace is what tells which statement failed.
        SCOPED_TRACE(r.name);
        EXPECT_EQ(r.text, r.expected);
    }
}

TEST(sql_text_test, stream_forms_write_the_same_texts)
{
    const wording_connection maria(sql_type::MariaDB);
    // Used for both the assignments and the conditions below, so the null b has to come out as b =
    // NULL in the SET part and as b IS NULL in the WHERE part of the same statement.
    const sql_column_values abc{{1, "a"}, {nullptr, "b"}};
    std::ostringstream out;
    // The stream form returns the stream it wrote to, which allows the separator to be chained on.
    // The bars keep the four texts apart, so a stray or missing space at an end would show.
    sql_exists_text("room", out) << '|';
    sql_update_where_all_text("t", abc, abc, out) << '|';
    sql_upsert_text(&maria, "t", abc, out) << '|';
    sql_limit_text(16, out);
    // The update and upsert texts are compared with the string forms and not with literals, so
    // this proves only that both forms agree. The wording itself is pinned by the table in the
    // test above.
    EXPECT_EQ(out.str(), "SELECT 1 FROM room|" + sql_update_where_all_text("t", abc, abc) + '|' +
                             sql_upsert_text(&maria, "t", abc) + "|LIMIT 16");
}

TEST(sql_text_test, empty_lists_are_refused)
{
    const sql_column_values none;
    EXPECT_THROW(sql_insert_text("t", none), sql_exception);
    EXPECT_THROW(sql_update_text("t", none), sql_exception);
    // An empty condition list throws instead of leaving out the WHERE, which would quietly count
    // the whole table. For the inserts and updates around it, an empty list would leave a
    // statement with nothing to set.
    EXPECT_THROW(sql_count_where_all_text("t", none), sql_exception);
    // There is no connection here to ask for a type, so the list has to be checked before the
    // connection is used.
    EXPECT_THROW(sql_upsert_text(nullptr, "t", none), sql_exception);
}

} // namespace
} // namespace tav
