// Writes of user roles and of the black- and whitelist.
#include "db/table/sql_upsert_returning.h"
#include "db/table/user_blacklist_table.h"
#include "db/table/user_role_table.h"
#include "db/table/user_whitelist_table.h"

#include "db/sql_exception.h"
#include "table_fixture.h"

#include <functional>

namespace tav {
namespace {

using access_list_table_test = test::table_fixture;

TEST_F(access_list_table_test, user_roles_are_given_refreshed_and_taken)
{
    // User 3 starts without roles, so the count of 1 below comes from this insert alone.
    EXPECT_EQ(user_role_upsert(db, 3, 2), 1u);
    EXPECT_EQ(value("SELECT COUNT(*) FROM user_role WHERE user_id = 3"), "1");
    const auto created = std::stoull(value("SELECT created FROM user_role WHERE user_id = 3"));
    EXPECT_GT(created, 1000u);

    // Setting `created` back to 1 makes the refresh visible. Two upserts close together could
    // otherwise store equal times.
    db->execute("UPDATE user_role SET created = 1 WHERE user_id = 3");
    EXPECT_EQ(user_role_upsert(3, 2), 1u);
    EXPECT_EQ(value("SELECT COUNT(*) FROM user_role WHERE user_id = 3"), "1");
    EXPECT_NE(value("SELECT created FROM user_role WHERE user_id = 3"), "1");

    // User 1 starts with roles 2 and 3, so one row goes and "2" is left. The repeat finds no row
    // and reports 0 instead of throwing.
    EXPECT_EQ(user_role_remove(db, 1, 3), 1u);
    EXPECT_EQ(value("SELECT group_concat(role_id) FROM user_role WHERE user_id = 1"), "2");
    EXPECT_EQ(user_role_remove(1, 3), 0u);

    // An id of 99 on either side makes the upsert throw instead of returning a count.
    EXPECT_THROW(user_role_upsert(db, 99, 2), sql_exception);
    EXPECT_THROW(user_role_upsert(db, 1, 99), sql_exception);
}

// One row per list, so that both run through the same checks. `add` gives a row id and `remove` a
// count of deleted rows.
struct list_case
{
    const char* table;
    std::function<std::uint64_t(sql_connection*, std::string_view)> add;
    std::function<std::uint64_t(std::string_view)> add_pooled;
    std::function<std::uint32_t(sql_connection*, std::string_view)> remove;
    std::function<std::uint32_t(std::string_view)> remove_pooled;
};

TEST_F(access_list_table_test, hashes_are_listed_once_and_removed)
{
    // The lambdas choose between the overloads by argument count, which a bare overloaded function
    // name could not do for `std::function`.
    const list_case lists[] = {
        {"user_blacklist", [](auto* c, auto h) { return user_blacklist_add(c, h); },
         [](auto h) { return user_blacklist_add(h); }, [](auto* c, auto h) { return user_blacklist_remove(c, h); },
         [](auto h) { return user_blacklist_remove(h); }},
        {"user_whitelist", [](auto* c, auto h) { return user_whitelist_add(c, h); },
         [](auto h) { return user_whitelist_add(h); }, [](auto* c, auto h) { return user_whitelist_remove(c, h); },
         [](auto h) { return user_whitelist_remove(h); }},
    };
    // The explicit length keeps the zero byte. Built from the literal alone, the string would end
    // after its first byte.
    const std::string hash{"\x01\x00\x02", 3};
    for (const auto& list : lists) {
        SCOPED_TRACE(list.table);
        const std::string table = list.table;
        const auto first = list.add(db, hash);
        EXPECT_NE(first, 0u);
        db->execute("UPDATE " + table + " SET created = 1");
        // Adding a listed hash again returns the first row's id and renews `created`, so callers
        // can repeat an add.
        EXPECT_EQ(list.add_pooled(hash), first);
        EXPECT_EQ(value("SELECT COUNT(*) FROM " + table), "1");
        EXPECT_NE(value("SELECT created FROM " + table), "1");
        // Bound as text, the value would read "text1", because SQLite's `length` stops at the
        // first zero byte of a text.
        EXPECT_EQ(value("SELECT typeof(hash) || length(hash) FROM " + table), "blob3");
        // This second row stays to the end and is the one counted after the removals.
        EXPECT_NE(list.add(db, "other"), first);

        // The same bytes as text are another value; the blob is found whole.
        EXPECT_EQ(list.remove(db, std::string_view{hash}.substr(0, 1)), 0u);
        EXPECT_EQ(list.remove(db, hash), 1u);
        EXPECT_EQ(list.remove_pooled(hash), 0u);
        EXPECT_EQ(value("SELECT COUNT(*) FROM " + table), "1");
    }
}

TEST_F(access_list_table_test, upsert_returning_binds_null_values_in_place)
{
    db->execute("CREATE TABLE probe(id INTEGER PRIMARY KEY, a INTEGER UNIQUE, b TEXT, c INTEGER)");
    // The null sits between two numbers to show that later values keep their columns: 9 must land
    // in `c`. The unique `a` is what the second upsert collides on.
    const std::vector<sql_column_value> values = {
        {std::uint64_t{7}, "a"}, {nullptr, "b"}, {std::uint64_t{9}, "c"}};
    const auto id = sql_upsert_returning(db, "probe", "id", values);
    EXPECT_EQ(value("SELECT a || ',' || ifnull(b, 'NULL') || ',' || c FROM probe"), "7,NULL,9");
    // With both other columns changed, a conflict that updated nothing would read "7,x,1". The
    // second upsert must write the NULL back too.
    db->execute("UPDATE probe SET b = 'x', c = 1");
    EXPECT_EQ(sql_upsert_returning(db, "probe", "id", values), id);
    EXPECT_EQ(value("SELECT a || ',' || ifnull(b, 'NULL') || ',' || c FROM probe"), "7,NULL,9");
}

} // namespace
} // namespace tav
