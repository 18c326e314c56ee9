// Room files and folders: the top level and one folder, pages, searches, owner flags, and
// folder pages that follow their name order across pages.
#include "db/table/room_file_table.h"
#include "message/atomic_bits.h"
#include "message/file_data.h"
#include "message/folder_data.h"

#include "content_fixture.h"

#include <set>
#include <string>
#include <vector>

namespace tav {
namespace {

// Room 1: top-level folders 1 to 18 named f18 down to f01 (so ids run against names), 19
// "Same" and 20 "same" (equal names but for case), 21 "inner" inside folder 1; folder 22
// lies in room 2. Files: top-level "b.txt" (Bob's), "A.txt", "pending" without hash, and
// "deep.txt" in folder 21.
constexpr const char* files_sql = R"sql(
INSERT INTO room_folder(id, room_id, owner_id, created, name)
    WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 18)
    SELECT i, 1, 1, 1, printf('f%02d', 19 - i) FROM n;
INSERT INTO room_folder(id, room_id, folder_id, owner_id, social_id, created, modified, name, image_hash, image_size)
    VALUES (19, 1, NULL, 2, NULL, 1, 2, 'Same', x'aa', 5), (20, 1, NULL, 1, 9, 1, 2, 'same', NULL, NULL),
    (21, 1, 1, 1, NULL, 1, 2, 'inner', NULL, NULL), (22, 2, NULL, 2, NULL, 1, 2, 'other room', NULL, NULL);
INSERT INTO room_file(id, room_id, folder_id, owner_id, social_id, created, hash, name, size, animation) VALUES
    (1, 1, NULL, 2, 9, 1, x'f1', 'b.txt', 10, 1), (2, 1, NULL, 1, NULL, 1, x'f2', 'A.txt', 20, 0),
    (3, 1, NULL, 1, NULL, 1, NULL, 'pending', 0, 0), (4, 1, 21, 1, NULL, 1, x'f4', 'deep.txt', 40, 0);
)sql";

class room_file_table_test : public test::content_fixture
{
protected:
    void SetUp() override
    {
        content_fixture::SetUp();
        db->execute(files_sql);
    }
};

template <typename Record>
std::string names(const std::vector<std::shared_ptr<Record>>& records)
{
    std::string result;
    for (const auto& record : records) {
        if (!result.empty())
            result += ',';
        result += record->name;
        if (has_bits(record->bits, Record::bit_owner))
            result += '*';
    }
    return result;
}

TEST_F(room_file_table_test, files)
{
    struct row
    {
        const char* name;
        std::vector<std::shared_ptr<file_data>> files;
        std::string expected;
    };
    const row rows[] = {
        {"top level, with hash only, by name", room_file_get_files(db, 0, 1, 1), "A.txt*,b.txt"},
        {"one folder", room_file_get_files(db, 21, 1, 1), "deep.txt*"},
        {"folder of another room", room_file_get_files(db, 21, 2, 1), ""},
        {"page from 0", room_file_get_files_page(db, 0, 0, 1, 2), "A.txt,b.txt*"},
        {"page from 1", room_file_get_files_page(db, 1, 0, 1, 2), "b.txt*"},
        {"page past the end", room_file_get_files_page(db, 2, 0, 1, 2), ""},
        {"search at any depth and case, with or without hash", room_file_search(db, "E", 1, 1),
         "deep.txt*,pending*"},
        {"search wildcard", room_file_search(db, "b_t", 1, 1), "b.txt"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(names(r.files), r.expected);
    }

    const auto pending = room_file_get(db, 3, 1, 1);
    ASSERT_TRUE(pending);
    EXPECT_EQ(pending->hash, "");
    const auto b = room_file_get(db, 1, 1, 2);
    ASSERT_TRUE(b);
    EXPECT_EQ(b->social_id, 9u);
    EXPECT_EQ(b->size, 10u);
    EXPECT_TRUE(has_bits(b->bits, file_data::bit_animation | file_data::bit_owner));
    EXPECT_FALSE(room_file_get(db, 1, 2, 2));
    EXPECT_TRUE(room_file_is_owner(db, 1, 2));
    EXPECT_FALSE(room_file_is_owner(db, 1, 1));
    EXPECT_TRUE(room_file_is_social(db, 1));
    EXPECT_FALSE(room_file_is_social(db, 2));
    EXPECT_FALSE(room_file_is_social(db, 99));
}

TEST_F(room_file_table_test, folders)
{
    EXPECT_EQ(names(room_folder_get_folders(db, 1, 1, 1)), "inner*");
    EXPECT_EQ(names(room_folder_get_folders(db, 22, 1, 1)), "");
    EXPECT_EQ(names(room_folder_search(db, "SAM", 1, 2)), "Same*,same");
    EXPECT_EQ(room_folder_get_folders(db, 0, 1, 1).size(), 20u);

    const auto same = room_folder_get(db, 19, 1, 2);
    ASSERT_TRUE(same);
    EXPECT_EQ(same->image_hash, "\xaa");
    EXPECT_EQ(same->image_size, 5u);
    EXPECT_EQ(same->modified, 2u);
    EXPECT_EQ(room_folder_get(db, 21, 1, 1)->folder_id, 1u);
    EXPECT_FALSE(room_folder_get(db, 22, 1, 1));
    EXPECT_TRUE(room_folder_is_owner(db, 19, 2));
    EXPECT_TRUE(room_folder_is_social(db, 20));
    EXPECT_FALSE(room_folder_is_social(db, 19));
}

// The walk up a folder's chain reads no more folders than its limit, whatever the rows hold: a
// chain of 200 below folder 21 (ids 100 to 299, each under the one before) and a cycle of two
// (300 and 301, each under the other) that an older database may keep.
TEST_F(room_file_table_test, a_walk_up_stops_at_its_limit)
{
    db->execute("INSERT INTO room_folder(id, room_id, folder_id, owner_id, created, name) "
                "WITH RECURSIVE n(i) AS (SELECT 100 UNION ALL SELECT i + 1 FROM n WHERE i < 299) "
                "SELECT i, 1, CASE i WHEN 100 THEN 21 ELSE i - 1 END, 1, 1, 'd' || i FROM n; "
                "INSERT INTO room_folder(id, room_id, owner_id, created, name) VALUES (300, 1, 1, 1, 'x'), "
                "(301, 1, 1, 1, 'y'); "
                "UPDATE room_folder SET folder_id = 301 WHERE id = 300; "
                "UPDATE room_folder SET folder_id = 300 WHERE id = 301;");
    const struct
    {
        std::uint64_t folder;
        std::uint64_t sought;
        std::uint64_t limit;
        std::uint64_t length;
        bool holds;
    } rows[] = {
        {0, 1, 64, 0, false},     {1, 1, 64, 1, true},     {21, 1, 64, 2, true},     {21, 21, 64, 2, true},
        {21, 19, 64, 2, false},   {299, 299, 64, 64, true}, {299, 236, 64, 64, true}, {299, 235, 64, 64, false},
        {299, 1, 64, 64, false},  {299, 1, 500, 202, true}, {300, 301, 64, 64, true}, {300, 1, 64, 64, false},
        {999, 1, 64, 0, false},   {21, 1, 0, 0, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::to_string(row.folder) + " seeking " + std::to_string(row.sought) + " within " +
                     std::to_string(row.limit));
        const room_folder_chain chain = room_folder_walk_up(db, row.folder, row.sought, row.limit);
        EXPECT_EQ(chain.length, row.length);
        EXPECT_EQ(chain.holds, row.holds);
    }
}

TEST_F(room_file_table_test, folder_pages_follow_the_name_order)
{
    // Walk the top level page by page, each page starting after the last folder of the one
    // before: every folder comes once, in the order of the whole listing.
    std::vector<std::uint64_t> walked;
    std::vector<std::size_t> sizes;
    std::uint64_t after = 0;
    for (int page = 0; page < 5; ++page) {
        const auto folders = room_folder_get_folders_page(db, after, 0, 1, 1);
        sizes.push_back(folders.size());
        if (folders.empty())
            break;
        for (const auto& folder : folders)
            walked.push_back(folder->id);
        after = folders.back()->id;
    }
    std::vector<std::uint64_t> whole;
    for (const auto& folder : room_folder_get_folders(db, 0, 1, 1))
        whole.push_back(folder->id);
    EXPECT_EQ(sizes, (std::vector<std::size_t>{16, 4, 0}));
    EXPECT_EQ(walked.size(), 20u);
    EXPECT_EQ(std::set<std::uint64_t>(walked.begin(), walked.end()).size(), 20u);
    // Names equal but for case fall back on the id, so the cursor can step between them.
    EXPECT_EQ(names(room_folder_get_folders_page(db, 19, 0, 1, 1)), "same*");
    EXPECT_EQ(names(room_folder_get_folders_page(db, 0, 1, 1, 1)), "inner*");
    EXPECT_EQ(walked.front(), 18u);
    EXPECT_EQ(whole.size(), 20u);
}

} // namespace
} // namespace tav
