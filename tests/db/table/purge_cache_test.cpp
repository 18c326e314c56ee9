// The cache purge empties the temporary folder and removes stored files that no row of any
// table names, counting only what it removed; named and claimed files stay.
#include "db/table/purge_cache.h"

#include "core/file_util.h"
#include "core/file_write_claim.h"
#include "crypto/base58.h"
#include "table_fixture.h"

#include <boost/filesystem/operations.hpp>

#include <sstream>

#include <unistd.h>

namespace tav {
namespace {

// Each test lays files in the temporary and the object folder, runs the purge through purge() and
// checks both the printed report and the returned count, then which files are left on disk.
class purge_cache_test : public test::table_fixture
{
protected:
    void SetUp() override
    {
        table_fixture::SetUp();
        paths->init();
    }

    // Where the file of a digest lies: the raw bytes in base58, directly in the object folder. The
    // tests use digests of one byte, so that "\xf1" here matches x'f1' in a row.
    std::string stored(const std::string& hash) { return paths->obj_folder + "/" + base58_encode(hash); }

    // Gives back the printed report and leaves the returned number in count. If purge_cache
    // throws, count keeps its former value.
    std::string purge()
    {
        std::ostringstream out;
        count = purge_cache(out);
        return out.str();
    }

    std::uint64_t count = 0;
};

TEST_F(purge_cache_test, nothing_to_purge)
{
    // The line about files that could not be removed is absent when there are none; the blank line
    // still ends the report.
    EXPECT_EQ(purge(), "0 file(s) purged\n\n");
    EXPECT_EQ(count, 0u);
}

TEST_F(purge_cache_test, removes_temporary_and_unnamed_stored_files_only)
{
    write_file(paths->tmp_folder + "/a", "x");
    write_file(paths->tmp_folder + "/b", "x");
    // An empty folder is removed and counted like a file.
    boost::filesystem::create_directory(paths->tmp_folder + "/empty");
    // A folder with something in it cannot be removed: counted apart.
    boost::filesystem::create_directory(paths->tmp_folder + "/full");
    write_file(paths->tmp_folder + "/full/c", "x");
    write_file(paths->tmp_folder + "/uploading", "x");
    // The claim lasts to the end of the test, so this file outlives both purges and shows up in
    // neither of their numbers.
    file_write_claim upload_in_tmp(paths->tmp_folder + "/uploading");

    // One digest for each place that can name a stored file here: a room's file, a note's image, a
    // note's file and the server icon. If the purge overlooked one of these columns, just that
    // file would be missing below.
    db->execute(R"sql(
        INSERT INTO room(id, owner_id, created, name) VALUES(1, 1, 1, 'r');
        INSERT INTO room_file(room_id, created, name, hash, size) VALUES(1, 1, 'f', x'f1', 1000);
        INSERT INTO note(id, owner_id, created, image_hash) VALUES(1, 1, 1, x'f2');
        INSERT INTO note_file(note_id, owner_id, created, name, hash) VALUES(1, 1, 1, 'n', x'f3');
        UPDATE config SET icon_hash = x'f4';
    )sql");
    // Named by a row, though shorter than the row's size: the upload may still resume.
    write_file(stored("\xf1"), std::string(600, 'x'));
    write_file(stored("\xf2"), "note image");
    write_file(stored("\xf3"), "note file");
    write_file(stored("\xf4"), "server icon");
    write_file(stored("\xe1"), "orphan");
    // The name has a character outside the base58 alphabet, so it stands for no digest that a row
    // could hold; it is removed as an orphan is.
    write_file(paths->obj_folder + "/not-base58!", "junk");
    write_file(stored("\xe2"), "being written");
    file_write_claim upload(stored("\xe2"));

    // The five are a, b and the folder empty from the temporary folder, and the orphan and the
    // junk name from the object folder. The one not removed is the folder full. The two claimed
    // files are in neither number.
    EXPECT_EQ(purge(), "5 file(s) purged\n1 file(s) could not be removed\n\n");
    EXPECT_EQ(count, 5u);
    for (const auto* kept : {"\xf1", "\xf2", "\xf3", "\xf4", "\xe2"})
        EXPECT_TRUE(file_exists(stored(kept))) << base58_encode(kept);
    EXPECT_FALSE(file_exists(stored("\xe1")));
    EXPECT_FALSE(file_exists(paths->obj_folder + "/not-base58!"));
    EXPECT_TRUE(file_exists(paths->tmp_folder + "/uploading"));
    EXPECT_TRUE(folder_exists(paths->tmp_folder + "/full"));
    EXPECT_FALSE(file_exists(paths->tmp_folder + "/a"));
    EXPECT_FALSE(folder_exists(paths->tmp_folder + "/empty"));

    // Assigning an empty claim releases the one on \xe2, which no row names, so the next purge
    // takes it. The folder full fails again, and the upload still claimed in the temporary folder
    // again goes uncounted.
    upload = file_write_claim();
    EXPECT_EQ(purge(), "1 file(s) purged\n1 file(s) could not be removed\n\n") << "the finished upload no row names";
}

// A failure ends the purge where it happens, writes no count and says why: a folder missing, a
// plain file, a link that names itself or kept from the server, or a table out of reach. What
// was removed before it stays removed.
TEST_F(purge_cache_test, a_failure_ends_the_purge_saying_why)
{
    // The ways to make a purge fail: four spoil a folder, the last a table that the reference
    // check reads.
    enum class broken { missing, plain_file, self_link, kept, table };
    const struct
    {
        const char* name;
        // True spoils the temporary folder, false the object folder. It also tells whether the
        // purge fails before it has emptied the temporary folder, which comes first.
        bool tmp;
        broken how;
        // The system's reason as put in brackets after the folder's path; null where the message
        // comes from the database instead.
        const char* why;
    } rows[] = {
        {"tmp missing", true, broken::missing, "No such file or directory"},
        {"tmp a plain file", true, broken::plain_file, "Not a directory"},
        {"tmp a link to itself", true, broken::self_link, "Too many levels of symbolic links"},
        {"tmp kept from the server", true, broken::kept, "Permission denied"},
        {"obj missing", false, broken::missing, "No such file or directory"},
        {"a table gone", false, broken::table, nullptr},
    };
    // The rows share one fixture, so each must undo its damage before the next. The dropped table
    // is not restored, which is why its row has to stay last.
    for (const auto& row : rows) {
        // Root may read any folder.
        if (row.how == broken::kept && ::geteuid() == 0)
            continue;
        SCOPED_TRACE(row.name);
        write_file(paths->tmp_folder + "/a", "x");
        write_file(stored("\xe1"), "orphan");
        const std::string& broken_folder = row.tmp ? paths->tmp_folder : paths->obj_folder;
        const std::string aside = broken_folder + ".aside";
        switch (row.how) {
        case broken::missing:
        case broken::plain_file:
        case broken::self_link:
            // Moved aside rather than deleted, so that the files inside can be checked once the
            // folder is back.
            boost::filesystem::rename(broken_folder, aside);
            if (row.how == broken::plain_file)
                write_file(broken_folder, "");
            // The target is the bare file name, resolved from the folder that holds the link, so
            // the link leads to itself.
            if (row.how == broken::self_link)
                boost::filesystem::create_symlink(boost::filesystem::path(broken_folder).filename(), broken_folder);
            break;
        case broken::kept:
            boost::filesystem::permissions(broken_folder, boost::filesystem::no_perms);
            break;
        case broken::table:
            db->execute("DROP TABLE note_file");
            break;
        }

        std::ostringstream out;
        try {
            purge_cache(out);
            ADD_FAILURE() << "the purge went through";
        } catch (const std::exception& e) {
            EXPECT_EQ(std::string(e.what()), row.why ? "Could not read " + broken_folder + " (" + row.why + ")"
                                                     : std::string("no such table: note_file"));
        }
        // The report is written only after a whole purge, so a failed one leaves the stream empty.
        EXPECT_EQ(out.str(), "");

        // Access has to return before the checks below, which look inside this folder.
        if (row.how == broken::kept)
            boost::filesystem::permissions(broken_folder, boost::filesystem::owner_all);
        // Only the three cases that renamed the folder have one aside. Whatever took its place, a
        // file or a link, is removed first; where nothing did, the removal does nothing.
        if (boost::filesystem::exists(aside)) {
            boost::filesystem::remove(broken_folder);
            boost::filesystem::rename(aside, broken_folder);
        }
        // With the temporary folder spoilt, the purge stops before it touches a. With the object
        // folder or the table gone, a has already been removed.
        EXPECT_EQ(file_exists(paths->tmp_folder + "/a"), row.tmp) << "removed before the failure, and only then";
        EXPECT_TRUE(file_exists(stored("\xe1"))) << "no reference check, no removal";
    }
}

} // namespace
} // namespace tav
