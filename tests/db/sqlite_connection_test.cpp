/*
 * Checks a sqlite_connection against real files: the settings that opening applies, how statements
 * run, how errors are reported and how an encrypted file behaves. The tests work in the fixture's
 * temporary folder and judge the outcome by asking SQLite through queries or by reading the file
 * system directly. For an encrypted file the order is open, then key, then statements, because the
 * first read of the file already needs the key.
 */
#include "core/file_util.h"
#include "core/temp_folder.h"
#include "db/sql_factory.h"
#include "db/sql_query.h"
#include "db/sqlite/sqlite_connection.h"
#include "db/sqlite/sqlite_exception.h"
#include "db/sqlite/sqlite_maintenance.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace tav {
namespace {

class sqlite_connection_test : public ::testing::Test
{
protected:
    std::string path(const char* name = "test.db") { return folder / name; }

    std::string pragma(sqlite_connection& c, const char* sql)
    {
        auto query = sql_prepare_query(&c, sql);
        query->run();
        return query->next() ? query->get_string(0) : std::string();
    }

    test::temp_folder folder;
};

TEST_F(sqlite_connection_test, open_applies_the_connection_settings_and_a_private_file_mode)
{
    sqlite_connection c;
    EXPECT_FALSE(c.valid());
    c.open(path());
    EXPECT_TRUE(c.valid());
    EXPECT_EQ(c.type(), sql_type::SQLite);
    EXPECT_FALSE(c.is_maria());
    EXPECT_EQ(pragma(c, "PRAGMA foreign_keys"), "1");
    EXPECT_EQ(pragma(c, "PRAGMA secure_delete"), "1");
    // In SQLite's numbering 2 is MEMORY, so temporary tables never reach the disk; below,
    // synchronous 1 is NORMAL.
    EXPECT_EQ(pragma(c, "PRAGMA temp_store"), "2");
    EXPECT_EQ(pragma(c, "PRAGMA journal_mode"), "delete");
    c.set_wal(true);
    EXPECT_EQ(pragma(c, "PRAGMA journal_mode"), "wal");
    EXPECT_EQ(pragma(c, "PRAGMA synchronous"), "1");
    // A write makes sure the -wal file is there for the second stat; the connection stays open, as
    // SQLite removes the log when the last one closes.
    c.execute("CREATE TABLE t(a)");

    struct stat info {};
    ASSERT_EQ(::stat(path().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat((path() + "-wal").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST_F(sqlite_connection_test, set_wal_runs_its_pragmas_only_on_a_change)
{
    sqlite_connection c;
    c.open(path());
    c.set_wal(false);
    EXPECT_FALSE(c.wal());
    c.set_wal(true);
    // A change made behind the flag's back shows that a repeated call runs nothing.
    c.execute("PRAGMA journal_mode = DELETE");
    c.set_wal(true);
    EXPECT_EQ(pragma(c, "PRAGMA journal_mode"), "delete");
}

// A file that cannot be opened is named with why: the folder that would hold it missing, a
// link to nothing or to itself, a folder in its place, a file kept from this process.
TEST_F(sqlite_connection_test, a_file_that_cannot_be_opened_is_named_with_why)
{
    const struct
    {
        const char* name;
        std::string file;
        // The path at fault and the system's error text. The path may differ from the one opened:
        // for the link to nothing it is the missing folder of the link's target.
        std::string why;
    } rows[] = {
        {"in a missing folder", path("missing/test.db"), path("missing") + ": No such file or directory"},
        {"a link to nothing", path("to-nothing.db"), path("gone") + ": No such file or directory"},
        {"a link to itself", path("loop.db"), path("loop.db") + ": Too many levels of symbolic links"},
        {"a folder", path("folder.db"), path("folder.db") + ": Is a directory"},
        {"kept from this process", path("kept.db"), path("kept.db") + ": Permission denied"},
    };
    ASSERT_EQ(::symlink(path("gone/test.db").c_str(), path("to-nothing.db").c_str()), 0);
    // The relative target is resolved in the link's own folder, so the link leads back to itself.
    ASSERT_EQ(::symlink("loop.db", path("loop.db").c_str()), 0);
    ASSERT_EQ(::mkdir(path("folder.db").c_str(), 0755), 0);
    write_file(path("kept.db"), "");
    ASSERT_EQ(::chmod(path("kept.db").c_str(), 0), 0);
    for (const auto& row : rows) {
        // Root may open any file.
        if (row.file == path("kept.db") && ::geteuid() == 0)
            continue;
        SCOPED_TRACE(row.name);
        sqlite_connection c;
        try {
            c.open(row.file);
            ADD_FAILURE() << "opened";
        } catch (const sqlite_exception& e) {
            // SQLITE_CANTOPEN, the same for each row; only the text tells the causes apart.
            EXPECT_EQ(e.code(), 14);
            EXPECT_EQ(std::string(e.what()), "The database " + row.file + " cannot be opened (" + row.why + ")");
        }
    }
}

TEST_F(sqlite_connection_test, execute_runs_every_statement_and_errors_stay_readable)
{
    sqlite_connection c;
    c.open(path());
    // Two rows go in but the answer is 1: the count is that of the last statement, not a sum.
    EXPECT_EQ(c.execute("CREATE TABLE t(a UNIQUE); INSERT INTO t VALUES(1); INSERT INTO t VALUES(2);"), 1);
    EXPECT_EQ(c.last_insert_id(), 2u);
    EXPECT_TRUE(c.ping());

    EXPECT_FALSE(c.try_execute("INSERT INTO missing VALUES(1)"));
    EXPECT_TRUE(c.has_error());
    EXPECT_EQ(c.error_message(), "no such table: missing");
    // A statement that succeeds clears the error the failed one left.
    EXPECT_TRUE(c.try_execute("SELECT 1"));
    EXPECT_FALSE(c.has_error());

    try {
        c.execute("INSERT INTO t VALUES(1)");
        FAIL() << "inserted a duplicate";
    } catch (const sqlite_exception& e) {
        // The extended code: SQLITE_CONSTRAINT is 19, and its UNIQUE variant adds 8 * 256, which
        // gives 2067.
        EXPECT_EQ(e.code(), 2067);
        EXPECT_STREQ(e.what(), "UNIQUE constraint failed: t.a");
        EXPECT_TRUE(static_cast<bool>(e));
    }
    EXPECT_EQ(c.extended_error_code(), 2067);

    c.close();
    EXPECT_FALSE(c.valid());
    EXPECT_TRUE(c.has_error());
    EXPECT_FALSE(c.ping());
    // Closing a closed connection must do nothing.
    c.close();
}

TEST_F(sqlite_connection_test, exceptions_carry_code_and_text_apart)
{
    EXPECT_STREQ(sqlite_exception(5).what(), "");
    EXPECT_FALSE(static_cast<bool>(sqlite_exception(0)));
    EXPECT_EQ(sqlite_exception("text").code(), 0);
    sqlite_exception e(19, "constraint");
    sqlite_exception copy(e);
    EXPECT_EQ(copy.code(), 19);
    EXPECT_STREQ(copy.what(), "constraint");
}

TEST_F(sqlite_connection_test, a_keyed_file_is_encrypted_and_can_be_rekeyed)
{
    const std::string secret_row = "plain-row-marker-0123456789";
    {
        // The scope ends the connection before the file is read. Its close moves the log into the
        // main file; without that, the searches below could miss the row merely because it was
        // still in the -wal file.
        sqlite_connection c;
        c.open(path());
        c.set_key("first key");
        EXPECT_EQ(pragma(c, "PRAGMA cipher"), "sqlcipher");
        c.set_wal(true);
        c.execute("CREATE TABLE t(a TEXT)");
        c.execute("INSERT INTO t VALUES('" + secret_row + "')");
    }
    EXPECT_EQ(read_file(path()).find(secret_row), std::string::npos);
    EXPECT_EQ(read_file(path()).find("CREATE TABLE"), std::string::npos);

    {
        sqlite_connection c;
        // Opening succeeds without the key, as no page is read yet. The first statement that needs
        // the schema fails, with SQLITE_NOTADB (26).
        c.open(path());
        try {
            c.execute("SELECT * FROM t");
            FAIL() << "read without the key";
        } catch (const sqlite_exception& e) {
            EXPECT_STREQ(e.what(), "file is not a database");
            EXPECT_EQ(e.code(), 26);
        }
    }
    {
        sqlite_connection c;
        c.open(path());
        // Rekeying has to read the existing pages, so the current key comes first.
        c.set_key("first key");
        sqlite_rekey(&c, "second key");
    }
    {
        sqlite_connection c;
        c.open(path());
        c.set_key("first key");
        EXPECT_THROW(c.execute("SELECT * FROM t"), sqlite_exception);
    }
    sqlite_connection c;
    c.open(path());
    c.set_key("second key");
    EXPECT_EQ(pragma(c, "SELECT a FROM t"), secret_row);
    EXPECT_EQ(read_file(path()).find(secret_row), std::string::npos);
}

} // namespace
} // namespace tav
