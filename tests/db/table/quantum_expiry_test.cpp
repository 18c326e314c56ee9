/*
 * Checks how quanta, their files and their members expire by age, on a small schema of its own in
 * SQLite. Each test inserts rows whose modification times are set against a fixed present, then
 * calls the select and delete functions with an age in minutes and that same present. A row is
 * stale when its time lies before the present less the age; a row without a time does not expire.
 * Files must be selected before the quanta are deleted, because the delete cascades to the rows
 * that name them.
 */
#include "db/table/quantum_expiry.h"
#include "db/sql_connection.h"
#include "db/sql_read.h"
#include "../sqlite_fixture.h"

#include <algorithm>

namespace tav {
namespace {

// The quantum tables as the sweep sees them: cascading deletes from quantum.
constexpr const char* schema =
    "CREATE TABLE quantum(id INTEGER PRIMARY KEY, created INTEGER NOT NULL, modified INTEGER);"
    "CREATE INDEX idx_quantum_modified ON quantum(modified);"
    "CREATE TABLE quantum_text(id INTEGER PRIMARY KEY, quantum_id INTEGER NOT NULL "
    "REFERENCES quantum(id) ON DELETE CASCADE);"
    "CREATE TABLE quantum_text_mention(text_id INTEGER REFERENCES quantum_text(id) ON DELETE CASCADE, "
    "quantum_id INTEGER NOT NULL REFERENCES quantum(id) ON DELETE CASCADE, user_id INTEGER);"
    "CREATE TABLE quantum_text_file(id INTEGER PRIMARY KEY, quantum_id INTEGER NOT NULL "
    "REFERENCES quantum(id) ON DELETE CASCADE, hash BLOB NOT NULL, image_hash BLOB);"
    "CREATE INDEX idx_quantum_text_file_quantum_id ON quantum_text_file(quantum_id);"
    "CREATE TABLE quantum_user(quantum_id INTEGER NOT NULL REFERENCES quantum(id) ON DELETE CASCADE, "
    "user_id INTEGER NOT NULL, created INTEGER NOT NULL, modified INTEGER, PRIMARY KEY(quantum_id, user_id));"
    "CREATE INDEX idx_quantum_user_modified ON quantum_user(modified);";

// Milliseconds, as is minute. Handing the functions a fixed time keeps the results at the very
// edge of the cutoff independent of the clock.
constexpr std::int64_t now = 1'700'000'000'000;
constexpr std::int64_t minute = 60'000;

class quantum_expiry_test : public test::sqlite_fixture
{
protected:
    void SetUp() override
    {
        sqlite_fixture::SetUp();
        lease = std::make_unique<sql_connection_proxy>();
        c = lease->get();
        c->execute(schema);
    }
    // c points into the lease, so it must not be used after this. The lease is given back before
    // the base fixture takes down what it set up.
    void TearDown() override
    {
        lease.reset();
        sqlite_fixture::TearDown();
    }

    // The time is passed as SQL text and not as a number, so that "NULL" gives a row without one.
    void quantum(int id, const char* modified) { run("INSERT INTO quantum VALUES(%d, 0, %s)", id, modified); }
    void member(int quantum_id, int user_id, const char* modified)
    {
        run("INSERT INTO quantum_user VALUES(%d, %d, 0, %s)", quantum_id, user_id, modified);
    }
    // Formats into 256 bytes, and snprintf cuts off what does not fit; the short inserts above
    // stay well below that. The format must take its arguments in the order given here.
    void run(const char* format, int a, const char* b)
    {
        char sql[256];
        std::snprintf(sql, sizeof sql, format, a, b);
        c->execute(sql);
    }
    void run(const char* format, int a, int b, const char* d)
    {
        char sql[256];
        std::snprintf(sql, sizeof sql, format, a, b, d);
        c->execute(sql);
    }
    std::uint64_t count(sql_name table) { return sql_count(c, table); }

    std::unique_ptr<sql_connection_proxy> lease;
    sql_connection* c = nullptr;
};

TEST_F(quantum_expiry_test, nothing_expires_without_stale_rows)
{
    EXPECT_TRUE(select_expired_quantum_files(c, 1, now).empty());
    EXPECT_EQ(delete_expired_quanta(c, 1, now), 0);
    EXPECT_TRUE(select_expired_quantum_users(c, 1, now).empty());
    // The present may also be left out; with no rows the result is empty all the same.
    EXPECT_TRUE(select_expired_quantum_files(c, 1).empty());
}

TEST_F(quantum_expiry_test, the_cutoff_is_strict_and_counted_in_whole_minutes)
{
    const std::string exact = std::to_string(now - minute);
    const std::string older = std::to_string(now - minute - 1);
    const std::string current = std::to_string(now - 1);
    quantum(1, exact.c_str());
    quantum(2, older.c_str());
    quantum(3, "NULL");
    quantum(4, current.c_str());
    // With an age of 1 the cutoff is now - 60,000. Row 1 lies exactly on it and stays, row 2 is
    // one millisecond older and goes, and row 4 is far too recent.
    EXPECT_EQ(delete_expired_quanta(c, 1, now), 1);
    EXPECT_FALSE(sql_exists_where(c, "quantum", {std::uint64_t(2), "id"}));
    // Age 0: the cutoff is the current millisecond itself.
    EXPECT_EQ(delete_expired_quanta(c, 0, now), 2);
    EXPECT_EQ(count("quantum"), 1u); // the NULL one never expires
}

TEST_F(quantum_expiry_test, expired_files_then_the_delete_cascades)
{
    const std::string stale = std::to_string(now - 2 * minute);
    const std::string fresh = std::to_string(now);
    quantum(1, stale.c_str());
    quantum(2, fresh.c_str());
    c->execute("INSERT INTO quantum_text VALUES(10, 1), (20, 2);"
               "INSERT INTO quantum_text_mention VALUES(10, 1, 5), (20, 2, 5);"
               "INSERT INTO quantum_text_file VALUES(1, 1, x'aa01', x'bb01'), (2, 1, x'aa02', NULL), "
               "(3, 2, x'aa03', NULL);");
    // The members are fresh on purpose: the quantum's own time decides, and they go with it.
    for (int user : {1, 2, 3})
        member(1, user, fresh.c_str());
    member(2, 1, fresh.c_str());

    // Each file's digest, then its preview's; a file without a preview adds one digest.
    auto files = select_expired_quantum_files(c, 1, now);
    // The order in which the digests come is not part of what is tested.
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, (std::vector<std::string>{"\xaa\x01", "\xaa\x02", "\xbb\x01"}));

    // One quantum is reported, though the cascade also removes its text, mention, two files and
    // three members. SQLite cascades only where foreign keys are switched on for the connection;
    // without that the counts below would stay at their old values.
    EXPECT_EQ(delete_expired_quanta(c, 1, now), 1);
    EXPECT_EQ(count("quantum"), 1u);
    EXPECT_EQ(count("quantum_text"), 1u);
    EXPECT_EQ(count("quantum_text_mention"), 1u);
    EXPECT_EQ(count("quantum_text_file"), 1u);
    EXPECT_EQ(count("quantum_user"), 1u);
}

TEST_F(quantum_expiry_test, stale_members_of_living_conversations)
{
    const std::string stale = std::to_string(now - 5 * minute);
    const std::string fresh = std::to_string(now);
    quantum(1, fresh.c_str());
    member(1, 7, stale.c_str());
    member(1, 8, fresh.c_str());
    member(1, 9, "NULL");

    // The cutoff is one minute back: user 7, five minutes old, is listed, user 8 is fresh and user
    // 9 has no time. The quantum itself is fresh, so its members are judged by their own times.
    auto users = select_expired_quantum_users(c, 1, now);
    ASSERT_EQ(users.size(), 1u);
    EXPECT_EQ(users[0].quantum_id, 1u);
    EXPECT_EQ(users[0].user_id, 7u);
    // At an age of ten minutes the cutoff lies before user 7's time as well.
    EXPECT_TRUE(select_expired_quantum_users(c, 10, now).empty());
}

} // namespace
} // namespace tav
