// Room file and folder reads end to end: listings whole and paged, search, and the records
// and pictures of one file or folder, each only of the request's room.
#include "room_file_fixture.h"

#include "message/file_data.h"
#include "message/folder_data.h"
#include "message/room/room_fieldless_messages.h"
#include "message/room/room_get_file_image_response.h"
#include "message/room/room_get_file_response.h"
#include "message/room/room_get_files_folders_request.h"
#include "message/room/room_get_files_folders_response.h"
#include "message/room/room_get_files_request.h"
#include "message/room/room_get_files_response.h"
#include "message/room/room_get_folder_image_response.h"
#include "message/room/room_get_folder_response.h"
#include "message/room/room_get_folders_request.h"
#include "message/room/room_get_folders_response.h"
#include "message/room/room_search_files_folders_request.h"
#include "message/room/room_search_files_folders_response.h"
#include "message/room/room_search_files_request.h"
#include "message/room/room_search_files_response.h"
#include "message/room/room_search_folders_request.h"
#include "message/room/room_search_folders_response.h"

#include <cstdio>
#include <map>
#include <set>

namespace tav {
namespace {

// Request bit that asks for a whole listing; without it a listing comes in pages of at most 16
// rows.
constexpr std::uint32_t flag_all = 0x2;

// Fills in what each room request here shares and hands it back by shared pointer, so a test can
// set the remaining fields, send it, then change one id and send the same request again.
template <class Request>
std::shared_ptr<Request> room_request(std::uint64_t channel, std::uint64_t room)
{
    auto request = std::make_shared<Request>();
    request->id = 1;
    request->channel_id = channel;
    request->room_id = room;
    return request;
}

// Joins the names in the order the answer holds them, so one string comparison checks content,
// order and count together. An empty listing gives "".
template <class Record>
std::string names(const std::vector<std::shared_ptr<Record>>& records)
{
    std::string text;
    for (const auto& record : records)
        text += (text.empty() ? "" : ",") + record->name;
    return text;
}

// Two digits keep name order equal to number order from 0 to 99: 5 gives "f05", which sorts before
// "f10". Larger numbers simply take three digits, as in "many129".
std::string numbered(const char* prefix, int n)
{
    char text[16];
    std::snprintf(text, sizeof text, "%s%02d", prefix, n);
    return text;
}

// The helpers here all ask as Al, in the public channel's first room. They return the raw answer,
// which is null if none came, so a test that might get none must check before reading it.
class room_file_listing : public test::room_file_fixture
{
protected:
    // Writes the picture's digest straight into the row. The bytes must be stored under that
    // digest separately, with store_bytes, for the picture to be readable.
    static void set_image(sql_name table, std::uint64_t row, const std::string& digest)
    {
        sql_connection_proxy lease;
        sql_update_where(lease.get(), table, {{sql_variant(digest, true), "image_hash"}}, {row, "id"});
    }

    // The offset is a number of rows to skip, unlike in folders(), and folder 0 means the room's
    // top level.
    std::shared_ptr<room_get_files_response> files(std::uint64_t folder, std::uint64_t offset, bool all)
    {
        auto request = room_request<room_get_files_request>(channel_id, room_id);
        request->folder_id = folder;
        request->offset = offset;
        request->set_flag(flag_all, all);
        return a.ask<room_get_files_response>(*request);
    }

    // Here the request's offset field carries the id of the folder to continue after, not a row
    // count; 0 starts at the beginning.
    std::shared_ptr<room_get_folders_response> folders(std::uint64_t folder, std::uint64_t after)
    {
        auto request = room_request<room_get_folders_request>(channel_id, room_id);
        request->folder_id = folder;
        request->offset = after;
        return a.ask<room_get_folders_response>(*request);
    }

    // Names no folder: the search covers the whole room, so it finds files at the top level and
    // inside folders alike.
    std::shared_ptr<room_search_files_response> search(const std::string& text)
    {
        auto request = room_request<room_search_files_request>(channel_id, room_id);
        request->text = text;
        return a.ask<room_search_files_response>(*request);
    }
};

// Twenty files are enough for one full page of 16 and a second of four. A row counts as stored
// once it names a digest; no bytes need to exist for these listings.
TEST_F(room_file_listing, files_whole_paged_and_searched)
{
    const std::uint64_t folder = add_folder(room_id, "docs", a_id);
    for (int i = 0; i < 20; ++i)
        add_file(room_id, test::sha512(numbered("f", i)), numbered("f", i), a_id, folder);
    // '-' sorts before the digits, so if this row were listed it would come first and shift every
    // page by one. A search does find it, as the "UNSTORED" row below expects.
    add_file(room_id, "", "f-unstored", a_id, folder);
    add_file(room_id, test::sha512("t1"), "Top", b_id);
    add_file(room_id, test::sha512("t2"), "top 50%", a_id);
    // Lies at the top level of the other room, so it would show up in the top-level listing below
    // if the room were not part of the selection.
    add_file(other_room_id, test::sha512("o"), "f-other", a_id);

    EXPECT_EQ(files(folder, 0, true)->files.size(), 20u) << "every stored file, the unstored one left out";
    EXPECT_EQ(files(folder, 0, false)->files.size(), 16u);
    EXPECT_EQ(names(files(folder, 16, false)->files), "f16,f17,f18,f19");
    // An offset equal to the number of rows still gets an answer, with an empty list, which is how
    // a paging client learns it has reached the end.
    EXPECT_EQ(files(folder, 20, false)->files.size(), 0u);
    const auto top = files(0, 0, false);
    EXPECT_EQ(names(top->files), "Top,top 50%");
    // The owner bit is relative to the user who asks: Al reads Bo's file here, so it must be
    // clear.
    EXPECT_EQ(top->files.front()->bits.load() & file_data::bit_owner, 0u) << "Bo's file";

    // The text is matched anywhere in the name, without regard to case, and its % and _ act as
    // LIKE wildcards. "0%" therefore finds every name with a 0 in it, f00 to f10 as well as "top
    // 50%", and "f_9" finds f09 and f19. Were they escaped, "0%" would find only "top 50%" and
    // "f_9" nothing.
    const struct
    {
        const char* text;
        std::string found;
    } rows[] = {
        {"f1", "f10,f11,f12,f13,f14,f15,f16,f17,f18,f19"},
        {"UNSTORED", "f-unstored"},
        {"0%", "f00,f01,f02,f03,f04,f05,f06,f07,f08,f09,f10,top 50%"},
        {"f_9", "f09,f19"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(names(search(row.text)->files), row.found);
    }

    // These rows must come after the searches above, because names such as "many00x" contain a 0
    // and would join the "0%" result. "many" matches all 130 and "_" matches every name in the
    // room, so both run into the limit of 128 results.
    for (int i = 0; i < 130; ++i)
        add_file(room_id, "", numbered("many", i) + "x", a_id);
    EXPECT_EQ(search("many")->files.size(), 128u);
    EXPECT_EQ(search("_")->files.size(), 128u);

    // Folder names match without regard to case too. A matching folder does not bring its files
    // along: none of them has "doc" in its name, so the file list stays empty.
    auto both = room_request<room_search_files_folders_request>(channel_id, room_id);
    both->text = "DOC";
    const auto found = a.ask<room_search_files_folders_response>(*both);
    ASSERT_TRUE(found);
    EXPECT_EQ(names(found->folders), "docs");
    EXPECT_TRUE(found->files.empty());
}

// A whole listing larger than one frame holds what fits, in name order (the rows after that are
// not even read), and a page from where it ends goes on without a gap or a repeat.
TEST_F(room_file_listing, whole_listings_fit_one_frame_and_pages_go_on)
{
    // Each name has 206 characters (six from the number and dash, 200 zeros), so the names of
    // 6,000 rows alone come to 1,236,000 bytes, more than one frame of about a mebibyte can hold.
    // Fewer rows or shorter names could let the listing fit, and the checks for a cut listing
    // would fail.
    constexpr int rows = 6'000;
    // A listing of thousands of rows, read and packed in a sanitized build beside other tests,
    // may take longer than a client's usual wait.
    a.socket->time_limit = std::chrono::seconds(60);
    const std::uint64_t folder = add_folder(room_id, "big", a_id);
    // One recursive statement makes all the rows, instead of thousands of separate inserts. The
    // extra columns and values start with their own comma. Files need a hash, since a listing
    // leaves out files without one, and randomblob(64) gives each row its own; folders need
    // nothing more.
    const auto fill = [&](const char* table, const char* extra_columns, const char* extra_values) {
        run("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " + std::to_string(rows) +
            ") INSERT INTO " + table + "(room_id, folder_id, owner_id, created, name" + extra_columns +
            ") SELECT " + id(room_id) + ", " + id(folder) + ", " + id(a_id) +
            ", 1, printf('%05d-', i) || hex(zeroblob(100))" + extra_values + " FROM n");
    };
    fill("room_file", ", size, hash", ", 1, randomblob(64)");
    fill("room_folder", "", "");
    // Rewrites in C++ the name the SQL gave a row. The SQL counts from 1 and the index from 0, so
    // index 0 is "00001-" followed by 200 zeros. The buffer holds five digits, the dash and the
    // terminator.
    const auto name_at = [](std::size_t index) {
        char text[8];
        std::snprintf(text, sizeof text, "%05zu-", index + 1);
        return std::string(text) + std::string(200, '0');
    };
    // The names are the first ones, in order.
    const auto in_order = [&](const auto& records) {
        for (std::size_t i = 0; i < records.size(); ++i)
            if (records[i]->name != name_at(i))
                return false;
        return true;
    };

    const auto whole_files = files(folder, 0, true);
    ASSERT_TRUE(whole_files);
    EXPECT_EQ(whole_files->status, data_status::none);
    const std::size_t got_files = whole_files->files.size();
    EXPECT_GT(got_files, 0u);
    // Guards the test itself: if all rows came back, the frame limit would not have been reached.
    EXPECT_LT(got_files, static_cast<std::size_t>(rows));
    EXPECT_TRUE(in_order(whole_files->files));
    // The number of files received is the offset of the first one not received. Had 4,000 come,
    // the next page would have to start at index 4,000, the name beginning "04001-".
    const auto next_files = files(folder, got_files, false);
    ASSERT_TRUE(next_files && !next_files->files.empty());
    EXPECT_EQ(next_files->files.front()->name, name_at(got_files));

    // Built by hand because folders() never sets the flag for a whole listing.
    auto all_folders = room_request<room_get_folders_request>(channel_id, room_id);
    all_folders->folder_id = folder;
    all_folders->set_flag(flag_all, true);
    const auto whole_folders = a.ask<room_get_folders_response>(*all_folders);
    ASSERT_TRUE(whole_folders);
    EXPECT_EQ(whole_folders->status, data_status::none);
    const std::size_t got_folders = whole_folders->folders.size();
    EXPECT_GT(got_folders, 0u);
    EXPECT_LT(got_folders, static_cast<std::size_t>(rows));
    EXPECT_TRUE(in_order(whole_folders->folders));
    // Folder pages go on from the id of the last folder received, where file pages go on from a
    // count.
    const auto next_folders = folders(folder, whole_folders->folders.back()->id);
    ASSERT_TRUE(next_folders && !next_folders->folders.empty());
    EXPECT_EQ(next_folders->folders.front()->name, name_at(got_folders));

    // Folders first, as the listing shows them: here they fill the frame alone.
    auto both = room_request<room_get_files_folders_request>(channel_id, room_id);
    both->folder_id = folder;
    both->set_flag(flag_all, true);
    const auto whole_both = a.ask<room_get_files_folders_response>(*both);
    ASSERT_TRUE(whole_both);
    EXPECT_EQ(whole_both->status, data_status::none);
    EXPECT_GT(whole_both->folders.size(), 0u);
    EXPECT_TRUE(in_order(whole_both->folders));
    EXPECT_TRUE(whole_both->files.empty());
}

// SQLite refuses a LIKE pattern over 50,000 bytes: a text that long finds nothing, in every
// search, and the longest text that fits still finds its name.
TEST_F(room_file_listing, search_texts_up_to_the_pattern_limit)
{
    // The search puts a % on either side of the text, so 49,998 characters make a pattern of
    // exactly 50,000 bytes, and one more makes 50,001.
    const std::string longest(49'998, 'x');
    add_file(room_id, test::sha512("long"), longest, a_id);
    add_folder(room_id, longest, a_id);
    // Runs one of three searches: 0 for files, 1 for folders, anything else for both. A missing
    // answer becomes status -1, which fails the row instead of reading through a null pointer. The
    // parameter hides the member function search, hence this->search.
    const auto ask = [this](int search, const std::string& text) -> std::pair<int, std::size_t> {
        if (search == 0) {
            const auto answer = this->search(text);
            return {answer ? code(answer->status) : -1, answer ? answer->files.size() : 0};
        }
        if (search == 1) {
            auto request = room_request<room_search_folders_request>(channel_id, room_id);
            request->text = text;
            const auto answer = a.ask<room_search_folders_response>(*request);
            return {answer ? code(answer->status) : -1, answer ? answer->folders.size() : 0};
        }
        auto request = room_request<room_search_files_folders_request>(channel_id, room_id);
        request->text = text;
        const auto answer = a.ask<room_search_files_folders_response>(*request);
        return {answer ? code(answer->status) : -1, answer ? answer->files.size() + answer->folders.size() : 0};
    };
    // The combined search finds 2 because a file and a folder share the long name. A text longer
    // than that name could match nothing anyway, so what the over-long rows really check is that
    // the status stays 0 and no SQL error comes through.
    const struct
    {
        const char* name;
        int search;
        std::size_t length;
        std::size_t found;
    } rows[] = {
        {"files: the longest pattern", 0, 49'998, 1},
        {"files: one byte more", 0, 49'999, 0},
        {"files: far more", 0, 100'000, 0},
        {"folders: the longest pattern", 1, 49'998, 1},
        {"folders: one byte more", 1, 49'999, 0},
        {"files and folders: the longest pattern", 2, 49'998, 2},
        {"files and folders: one byte more", 2, 49'999, 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const auto [status, found] = ask(row.search, std::string(row.length, 'x'));
        EXPECT_EQ(status, 0);
        EXPECT_EQ(found, row.found);
    }
}

// The cursor is a sibling's place in the name order; any other id (another room's folder,
// a folder of another parent, one removed since) places nothing and the listing starts over.
// The names run against the ids, so an id order could not stand in for the name order.
TEST_F(room_file_listing, folder_pages_follow_only_a_sibling_cursor)
{
    const std::uint64_t parent = add_folder(room_id, "parent", a_id);
    std::map<std::string, std::uint64_t> by_name;
    // d19 is added first and gets the lowest id, d00 the highest. Going on by id after d05 would
    // give d04 down to d00 instead of d06 to d19.
    for (int i = 0; i < 20; ++i)
        by_name[numbered("d", 19 - i)] = add_folder(room_id, numbered("d", 19 - i), a_id, parent);
    const std::uint64_t elsewhere = add_folder(other_room_id, "c", a_id);
    // This name and the next sort between d05 and d06. If either folder were taken as a place in
    // the name order, the page would start at d06, not at d00.
    const std::uint64_t hidden = add_folder(secret_room_id, "d05x", admin_id);
    const std::uint64_t nested = add_folder(room_id, "d05y", a_id, by_name["d03"]);
    const std::string first_page = "d00,d01,d02,d03,d04,d05,d06,d07,d08,d09,d10,d11,d12,d13,d14,d15";
    // The last sibling gives an empty page, which ends a walk, while an id that places nothing
    // gives the first page again. Adding 100 to an id goes past every folder made here.
    const struct
    {
        const char* name;
        std::uint64_t after;
        std::string listed;
    } rows[] = {
        {"no cursor", 0, first_page},
        {"a sibling", by_name["d05"], "d06,d07,d08,d09,d10,d11,d12,d13,d14,d15,d16,d17,d18,d19"},
        {"the last sibling", by_name["d19"], ""},
        {"a folder of another room", elsewhere, first_page},
        {"a folder of a secret room", hidden, first_page},
        {"a folder of another parent", nested, first_page},
        {"the parent itself", parent, first_page},
        {"an id no folder has", hidden + 100, first_page},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const auto answer = folders(parent, row.after);
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->status, data_status::none);
        EXPECT_EQ(names(answer->folders), row.listed);
    }

    // The cursor's folder goes between two pages: the listing starts over, and every folder
    // still there comes at least once.
    std::set<std::uint64_t> walked;
    std::uint64_t after = 0;
    int pages = 0;
    // The limit of eight pages ends the loop even if the listing were to start over each time. The
    // first page is d00 to d15, and d15 is then deleted. The second starts over with d00 to d14
    // and d16, the third holds d17 to d19, and the fourth is empty and breaks off with pages at 3.
    for (; pages < 8; ++pages) {
        const auto answer = folders(parent, after);
        ASSERT_TRUE(answer);
        if (answer->folders.empty())
            break;
        // A set, because the second page repeats folders of the first. d15 is in it as well,
        // having been read before it was deleted.
        for (const auto& folder : answer->folders)
            walked.insert(folder->id);
        after = answer->folders.back()->id;
        if (pages == 0)
            run("DELETE FROM room_folder WHERE id = " + id(after));
    }
    EXPECT_EQ(pages, 3) << "16, then 16 from the start, then the last 3";
    for (const auto& [name, folder] : by_name)
        EXPECT_TRUE(walked.contains(folder)) << name;
}

// The picture is really stored, and the file in the other room names the same digest. An empty
// answer for that file can then only come from the room check, not from a missing picture.
TEST_F(room_file_listing, records_and_pictures_of_the_room_only)
{
    const std::string picture = "a picture";
    const std::string digest = store_bytes(picture);
    const std::uint64_t folder = add_folder(room_id, "pics", a_id);
    set_image("room_folder", folder, digest);
    const std::uint64_t file = add_file(room_id, test::sha512("c"), "in", a_id, folder);
    set_image("room_file", file, digest);
    const std::uint64_t elsewhere = add_file(other_room_id, test::sha512("e"), "e", a_id);
    set_image("room_file", elsewhere, digest);
    const std::uint64_t other_folder = add_folder(other_room_id, "o", a_id);

    auto record = room_request<room_get_file_request>(channel_id, room_id);
    record->file_id = file;
    const auto read = a.ask<room_get_file_response>(*record);
    ASSERT_TRUE(read && read->file);
    EXPECT_EQ(read->file->folder_id, folder);
    EXPECT_NE(read->file->bits.load() & file_data::bit_owner, 0u);
    // Same request, still for the first room, but with a file of the other one: an answer comes,
    // with no file in it.
    record->file_id = elsewhere;
    EXPECT_FALSE(a.ask<room_get_file_response>(*record)->file);

    auto image = room_request<room_get_file_image_request>(channel_id, room_id);
    image->file_id = file;
    EXPECT_EQ(a.ask<room_get_file_image_response>(*image)->image, picture);
    image->file_id = elsewhere;
    EXPECT_EQ(a.ask<room_get_file_image_response>(*image)->image, "");

    auto folder_record = room_request<room_get_folder_request>(channel_id, room_id);
    folder_record->folder_id = folder;
    EXPECT_EQ(a.ask<room_get_folder_response>(*folder_record)->folder->name, "pics");
    // Folders follow the same rule as files: an id from another room yields an answer without a
    // record.
    folder_record->folder_id = other_folder;
    EXPECT_FALSE(a.ask<room_get_folder_response>(*folder_record)->folder);
    auto folder_image = room_request<room_get_folder_image_request>(channel_id, room_id);
    folder_image->folder_id = folder;
    EXPECT_EQ(a.ask<room_get_folder_image_response>(*folder_image)->image, picture);

    // A room without access: 3; the administrator is let in.
    auto secret = room_request<room_get_files_request>(secret_channel_id, secret_room_id);
    EXPECT_EQ(a.ask<room_get_files_response>(*secret)->status, data_status::invalid_access);
    EXPECT_EQ(admin.ask<room_get_files_response>(*secret)->status, data_status::none);
}

} // namespace
} // namespace tav
