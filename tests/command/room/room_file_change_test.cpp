// Room file and folder changes end to end: editing files, making and editing folders (moves
// that would cut a tree off included, two of them racing), and removals, each only of the
// request's room, with their notifies and the stored files they free.
#include "room_file_fixture.h"

#include "command/record_bounds.h"
#include "core/file_util.h"
#include "message/room/room_add_folder_request.h"
#include "message/room/room_edit_file_request.h"
#include "message/room/room_edit_folder_request.h"
#include "message/room/room_fieldless_messages.h"

#include <functional>

namespace tav {
namespace {

// Every test here has the same shape: rows are put in through the fixture, a request goes over a
// client's connection, and then the answer's status, the rows read back by SQL, and in places the
// notifies and stored files are checked. The helpers only build requests or read one row; the
// requests that take no room name the fixture's own.
class room_file_change : public test::room_file_fixture
{
protected:
    // Fills the fields the requests share. Only the room varies, so a test can name a file or
    // folder of one room in a request for another.
    template <class Request>
    std::shared_ptr<Request> request_in(std::uint64_t room)
    {
        auto request = std::make_shared<Request>();
        request->id = 1;
        request->channel_id = channel_id;
        request->room_id = room;
        return request;
    }

    // Sends the edit as Al and returns the answer. Name and folder both go out whatever the mask
    // says, so a row can show that a field outside the mask is ignored. A room of 0 means the
    // fixture's room.
    std::shared_ptr<room_edit_file_response> edit_file(std::uint64_t file, std::uint32_t mask, const std::string& name,
                                                       std::uint64_t folder, std::uint64_t room = 0)
    {
        auto request = request_in<room_edit_file_request>(room != 0 ? room : room_id);
        request->file_id = file;
        request->mask = mask;
        request->name = name;
        request->folder_id = folder;
        return a.ask<room_edit_file_response>(*request);
    }

    // The caller may still change the request before sending it: the tests set a picture, a wrong
    // hash or an older timestamp on it. A parent of 0 asks for the top level.
    std::shared_ptr<room_add_folder_request> folder_request(const std::string& name, std::uint64_t parent = 0)
    {
        // Static, so it counts on across the tests of one run: the first request carries 9001, the
        // next 9002. Two requests share a timestamp only where a test copies one on purpose.
        static std::uint64_t next_timestamp = 9'000;
        auto request = request_in<room_add_folder_request>(room_id);
        request->timestamp = ++next_timestamp;
        request->name = name;
        request->parent_id = parent;
        return request;
    }

    // Bit 6 of the mask picks the parent alone, so the empty name sent along changes nothing. A
    // parent of 0 moves the folder to the top level.
    std::shared_ptr<room_edit_folder_request> move_request(std::uint64_t folder, std::uint64_t parent)
    {
        auto request = request_in<room_edit_folder_request>(room_id);
        request->folder_id = folder;
        request->mask = 1u << 6;
        request->parent_id = parent;
        return request;
    }

    // One string for the whole state: name, folder and whether the file was ever stamped as
    // modified. A NULL folder reads as 0, and the stamp is cut to 0 or 1 so that no clock value
    // enters the comparison: an untouched top-level file "f" reads "f|0|0".
    std::string file_row(std::uint64_t file)
    {
        return value("SELECT name || '|' || IFNULL(folder_id, 0) || '|' || (modified IS NOT NULL) FROM room_file "
                     "WHERE id = " + id(file));
    }
};

// Bits 1, 2 and 4 of the mask pick the name, the folder and the stamp. Each row works on a new
// file, so no row depends on the one before it; a refused edit must leave even the stamp unset.
TEST_F(room_file_change, editing_files)
{
    const std::uint64_t folder = add_folder(room_id, "docs", a_id);
    const std::uint64_t elsewhere_folder = add_folder(other_room_id, "o", a_id);
    const std::uint64_t elsewhere = add_file(other_room_id, test::sha512("e"), "e", a_id);
    const struct
    {
        const char* name;
        std::uint32_t mask;
        std::string new_name;
        std::uint64_t folder;
        std::uint8_t status;
        // A capital F stands for the id of the folder "docs", which is known only at run time.
        std::string row;
    } rows[] = {
        {"mask 1: the name", 1, "renamed", 0, 0, "renamed|0|1"},
        {"mask 2: into a folder", 2, "ignored", folder, 0, "f|F|1"},
        {"mask 3: both", 3, "both", folder, 0, "both|F|1"},
        {"mask 4: only the stamp", 4, "ignored", folder, 0, "f|0|1"},
        {"mask 2: to the top level", 2, "", 0, 0, "f|0|1"},
        {"into another room's folder", 2, "", elsewhere_folder, 8, "f|0|0"},
        {"a name of white space", 1, "", 0, 9, "f|0|0"},
        {"a name at its bound", 1, std::string(max_file_name_bytes, 'n'), 0, 0,
         std::string(max_file_name_bytes, 'n') + "|0|1"},
        {"a name one byte past it", 1, std::string(max_file_name_bytes + 1, 'n'), 0, 7, "f|0|0"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // The row that moves a file to the top level needs one that starts inside a folder, or the
        // move would have nothing to change. All the others start at the top level.
        const std::uint64_t file = add_file(room_id, test::sha512(row.name), "f", a_id, row.mask == 2 && row.folder == 0 ? folder : 0);
        const auto answer = edit_file(file, row.mask, row.new_name, row.folder);
        ASSERT_TRUE(answer);
        EXPECT_EQ(code(answer->status), row.status);
        std::string expected = row.row;
        // Replaces the first F only, which is enough as no name in the rows has a capital F: with
        // folder 12, "both|F|1" becomes "both|12|1".
        if (const auto at = expected.find('F'); at != std::string::npos)
            expected.replace(at, 1, id(folder));
        EXPECT_EQ(file_row(file), expected);
        // The notify may come after the answer, so it is waited for, and only for edits that were
        // accepted.
        if (row.status == 0) {
            EXPECT_TRUE(eventually_told("edit " + id(file)));
        }
    }
    // A file of another room is a missing one: 0, nothing changed, nobody told.
    const auto other = edit_file(elsewhere, 1, "taken", 0);
    ASSERT_TRUE(other);
    EXPECT_EQ(other->status, data_status::none);
    EXPECT_EQ(file_row(elsewhere), "e|0|0");

    // Bo's file: bit 4 is not enough, bit 5 is.
    const std::uint64_t theirs = add_file(room_id, test::sha512("b"), "b", b_id);
    EXPECT_EQ(edit_file(theirs, 1, "mine", 0)->status, data_status::invalid_access);
    // 0x10 is bit 4 and 0x20 is bit 5, so this adds bit 5 to what Al may do. The same edit that
    // was refused a line above then passes.
    set_permissions(1, 0x8 | 0x10 | 0x20);
    EXPECT_EQ(edit_file(theirs, 1, "mine", 0)->status, data_status::none);
    EXPECT_EQ(file_row(theirs), "mine|0|1");
    EXPECT_TRUE(eventually_told("edit " + id(theirs)));
    // Checked last on purpose: the notify of a later edit has arrived by now, so one wrongly sent
    // for the earlier edit would have had its time to show up.
    EXPECT_EQ(told("edit " + id(elsewhere)), 0u) << "nobody told of a file of another room";
}

// A folder is known by its parent and its name together, ignoring case for plain letters. Asking
// for one that exists answers with its id and adds no row.
TEST_F(room_file_change, making_folders)
{
    const auto first = a.ask<room_add_folder_response>(*folder_request("Docs"));
    ASSERT_TRUE(first);
    EXPECT_EQ(first->status, data_status::none);
    ASSERT_NE(first->folder_id, 0u);
    // This request has a newer timestamp than the first, so only the name can have matched it.
    const auto same = a.ask<room_add_folder_response>(*folder_request("docs"));
    EXPECT_EQ(same->folder_id, first->folder_id) << "plain names ignore case";
    const auto inner = a.ask<room_add_folder_response>(*folder_request("docs", first->folder_id));
    EXPECT_NE(inner->folder_id, first->folder_id) << "another parent";

    const std::uint64_t elsewhere = add_folder(other_room_id, "o", a_id);
    EXPECT_EQ(a.ask<room_add_folder_response>(*folder_request("x", elsewhere))->status, data_status::invalid_object);
    EXPECT_EQ(a.ask<room_add_folder_response>(*folder_request("  "))->status, data_status::invalid_request);
    // A name past its bound, made or given by an edit: 7, nothing stored or renamed.
    const auto widest = a.ask<room_add_folder_response>(*folder_request(std::string(max_file_name_bytes, 'w')));
    ASSERT_TRUE(widest);
    EXPECT_EQ(widest->status, data_status::none);
    EXPECT_EQ(a.ask<room_add_folder_response>(*folder_request(std::string(max_file_name_bytes + 1, 'w')))->status,
              data_status::invalid_limit);
    // The move request is reused for a rename: with the mask set to bit 5 alone, its parent of 0
    // is not applied.
    auto rename = move_request(first->folder_id, 0);
    rename->mask = 1u << 5;
    rename->name = std::string(max_file_name_bytes + 1, 'w');
    EXPECT_EQ(a.ask<room_edit_folder_response>(*rename)->status, data_status::invalid_limit);
    EXPECT_EQ(value("SELECT name FROM room_folder WHERE id = " + id(first->folder_id)), "Docs");
    auto wrong = folder_request("pictured");
    wrong->image = "bytes";
    wrong->image_hash = test::sha512("other bytes");
    EXPECT_EQ(a.ask<room_add_folder_response>(*wrong)->status, data_status::invalid_hash);
    // The three are "Docs", the "docs" inside it and the name at its bound. The repeat and the
    // refused requests added none, and the folder of the other room is not counted.
    EXPECT_EQ(value("SELECT COUNT(*) FROM room_folder WHERE room_id = " + id(room_id)), "3");
}

// A repeat is known by its name under its parent, never by its timestamp alone: a folder
// upload makes many folders within one millisecond.
TEST_F(room_file_change, a_timestamp_alone_is_no_repeat)
{
    const auto parent = a.ask<room_add_folder_response>(*folder_request("parent"));
    ASSERT_TRUE(parent && parent->folder_id != 0);
    // Kept in a variable because each row below sends its timestamp again.
    const auto original = folder_request("A", parent->folder_id);
    const auto first = a.ask<room_add_folder_response>(*original);
    ASSERT_TRUE(first && first->folder_id != 0);
    const struct
    {
        const char* name;
        const char* folder;
        bool under_parent;
        std::uint8_t status;
        bool is_first;
    } rows[] = {
        {"the same request again", "A", true, 0, true},
        {"another name at the top level", "B", false, 0, false},
        {"another name under the same parent", "C", true, 2, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        auto request = folder_request(row.folder, row.under_parent ? parent->folder_id : 0);
        // Overwrites the fresh timestamp from the helper. With it, "A" under the parent is the
        // repeat and gets the first id, "B" at the top level is made, and "C" beside "A" is
        // refused with 2: a timestamp clashes only among folders of one parent.
        request->timestamp = original->timestamp;
        const std::string before = value("SELECT COUNT(*) FROM room_folder");
        const auto answer = a.ask<room_add_folder_response>(*request);
        ASSERT_TRUE(answer);
        EXPECT_EQ(code(answer->status), row.status);
        EXPECT_EQ(answer->folder_id == first->folder_id, row.is_first);
        // A new folder must carry the name asked for, not that of the folder sharing its
        // timestamp. A repeat or a refusal must leave the row count as it was.
        if (row.status == 0 && !row.is_first) {
            EXPECT_EQ(value("SELECT name FROM room_folder WHERE id = " + id(answer->folder_id)), row.folder);
        } else {
            EXPECT_EQ(value("SELECT COUNT(*) FROM room_folder"), before);
        }
    }
}

// A stored picture may be named by several folders, so replacing it may free the bytes only when
// the last row naming them is gone.
TEST_F(room_file_change, a_replaced_folder_picture_goes_unless_named_elsewhere)
{
    const std::string old_picture = "old picture";
    const std::string shared_picture = "shared picture";
    auto request = folder_request("p");
    request->image = old_picture;
    request->image_hash = test::sha512(old_picture);
    const auto made = a.ask<room_add_folder_response>(*request);
    ASSERT_EQ(made->status, data_status::none);
    ASSERT_TRUE(file_exists(path(obj_path(old_picture))));

    auto shared = folder_request("s");
    shared->image = shared_picture;
    shared->image_hash = test::sha512(shared_picture);
    ASSERT_EQ(a.ask<room_add_folder_response>(*shared)->status, data_status::none);

    // Bit 0 of the mask picks the picture, and the hash is made from the same bytes so that the
    // edit is not refused for a mismatch.
    const auto change_picture = [&](const std::string& bytes) {
        auto edit = request_in<room_edit_folder_request>(room_id);
        edit->folder_id = made->folder_id;
        edit->mask = 1;
        edit->image = bytes;
        edit->image_hash = test::sha512(bytes);
        return a.ask<room_edit_folder_response>(*edit)->status;
    };
    EXPECT_EQ(change_picture(shared_picture), data_status::none);
    // Lets the server finish its queued work first; a look at the disk straight after the answer
    // could come before the file is freed.
    drain_server_strand();
    EXPECT_FALSE(file_exists(path(obj_path(old_picture)))) << "no row names it any more";
    EXPECT_EQ(change_picture(""), data_status::none);
    drain_server_strand();
    EXPECT_TRUE(file_exists(path(obj_path(shared_picture)))) << "the other folder still names it";
}

// The rows run in order on one tree that is not rebuilt. The four refused moves must leave "b"
// under "a", the fifth puts it under "s", and the last takes it from there to the top, so their
// order matters.
TEST_F(room_file_change, folder_moves)
{
    // top: a (b (c (d))), s
    const std::uint64_t top_a = add_folder(room_id, "a", a_id);
    const std::uint64_t b_folder = add_folder(room_id, "b", a_id, top_a);
    const std::uint64_t c_folder = add_folder(room_id, "c", a_id, b_folder);
    const std::uint64_t d_folder = add_folder(room_id, "d", a_id, c_folder);
    const std::uint64_t sibling = add_folder(room_id, "s", a_id);
    const std::uint64_t elsewhere = add_folder(other_room_id, "o", a_id);
    const struct
    {
        const char* name;
        std::uint64_t folder;
        std::uint64_t parent;
        std::uint8_t status;
        std::uint64_t parent_after;
    } rows[] = {
        {"under itself", b_folder, b_folder, 9, top_a},
        {"under its child", b_folder, c_folder, 9, top_a},
        {"under its grandchild", b_folder, d_folder, 9, top_a},
        {"under a parent of another room", b_folder, elsewhere, 8, top_a},
        {"under a sibling", b_folder, sibling, 0, sibling},
        {"to the top", b_folder, 0, 0, 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const auto answer = a.ask<room_edit_folder_response>(*move_request(row.folder, row.parent));
        ASSERT_TRUE(answer);
        EXPECT_EQ(code(answer->status), row.status);
        EXPECT_EQ(value("SELECT IFNULL(folder_id, 0) FROM room_folder WHERE id = " + id(row.folder)),
                  id(row.parent_after));
    }
}

// Each move is fine alone, but both together would put each folder under the other and leave
// neither reachable from the top. Whichever the server takes second must see the first one's
// result and be refused.
TEST_F(room_file_change, two_crossing_moves_make_one)
{
    const std::uint64_t one = add_folder(room_id, "one", a_id);
    const std::uint64_t two = add_folder(room_id, "two", a_id);
    test::text_client again;
    // A second connection with Al's keys, so that two requests of the same user can be under way
    // at once.
    again.keys = a.keys;
    connect(again);
    // Both are sent before either answer is read; asking and waiting in turn would remove the
    // race.
    a.send(move_request(one, two)->serialize());
    again.send(move_request(two, one)->serialize());
    const auto first = a.read_as<room_edit_folder_response>();
    const auto second = again.read_as<room_edit_folder_response>();
    ASSERT_TRUE(first && second);
    // Either move may win, so the test counts outcomes instead of naming a winner: one accepted,
    // one refused.
    EXPECT_EQ((first->status == data_status::none) + (second->status == data_status::none), 1);
    EXPECT_EQ((first->status == data_status::invalid_request) + (second->status == data_status::invalid_request), 1);
    // One folder is left at the top. It would be 0 had both moves been applied, and 2 had neither.
    EXPECT_EQ(value("SELECT COUNT(*) FROM room_folder WHERE folder_id IS NULL AND room_id = " + id(room_id)), "1")
        << "the tree stays on the room";
}

// Covers who may remove a file and when its stored bytes go with it. Two rows name the same
// content, so removing one of them must keep the bytes for the other.
TEST_F(room_file_change, removals)
{
    const std::string kept = "named twice";
    const std::string freed = "named once";
    const std::uint64_t own = add_file(room_id, store_bytes(freed), "own", a_id);
    add_file(room_id, store_bytes(kept), "kept 1", a_id);
    const std::uint64_t twice = add_file(room_id, store_bytes(kept), "kept 2", a_id);
    const std::uint64_t theirs = add_file(room_id, test::sha512("t"), "theirs", b_id);
    const std::uint64_t elsewhere = add_file(other_room_id, test::sha512("e"), "e", a_id);
    // Takes the client, as Al and the administrator both remove files, and always names the
    // fixture's room, whichever room the file is in.
    const auto remove = [&](test::text_client& client, std::uint64_t file) {
        auto request = request_in<room_remove_file_request>(room_id);
        request->file_id = file;
        return client.ask<room_remove_file_response>(*request)->status;
    };
    const auto exists = [&](std::uint64_t file) { return value("SELECT COUNT(*) FROM room_file WHERE id = " + id(file)) == "1"; };

    EXPECT_EQ(remove(a, own), data_status::none);
    EXPECT_FALSE(exists(own));
    EXPECT_EQ(remove(a, twice), data_status::none);
    drain_server_strand();
    EXPECT_FALSE(file_exists(path(obj_path(freed))));
    EXPECT_TRUE(file_exists(path(obj_path(kept)))) << "another row names it";
    EXPECT_TRUE(eventually_told("remove " + id(own)));

    EXPECT_EQ(remove(a, theirs), data_status::invalid_access) << "bit 4 removes one's own only";
    // An id of another room is answered like a missing one, with no error, so only the row itself
    // shows that nothing was removed.
    EXPECT_EQ(remove(a, elsewhere), data_status::none);
    EXPECT_TRUE(exists(elsewhere)) << "an id of another room removes nothing";
    EXPECT_EQ(remove(admin, theirs), data_status::none) << "the administrator removes any";
    EXPECT_FALSE(exists(theirs));
    const std::uint64_t again = add_file(room_id, test::sha512("t2"), "theirs 2", b_id);
    // Bit 5 without bit 4 this time, which shows that it is enough by itself.
    set_permissions(1, 0x8 | 0x20);
    EXPECT_EQ(remove(a, again), data_status::none) << "bit 5 removes any";
    EXPECT_FALSE(exists(again));
}

TEST_F(room_file_change, a_folder_tree_goes_whole)
{
    const std::string deep = "deep content";
    const std::uint64_t top = add_folder(room_id, "top", a_id);
    const std::uint64_t middle = add_folder(room_id, "middle", a_id, top);
    const std::uint64_t bottom = add_folder(room_id, "bottom", a_id, middle);
    // The content sits two levels below the folder that is removed, so it is freed only if the
    // removal gathers files from the whole subtree and not just from the top.
    add_file(room_id, store_bytes(deep), "deep", a_id, bottom);
    add_file(room_id, test::sha512("m"), "m", a_id, middle);
    const std::uint64_t outside = add_file(room_id, test::sha512("x"), "outside", a_id);
    auto request = request_in<room_remove_folder_request>(room_id);
    request->folder_id = top;
    const auto answer = a.ask<room_remove_folder_response>(*request);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, data_status::none);
    // Counts the folders of all rooms, which is why the other room's folder is made only further
    // down.
    EXPECT_EQ(value("SELECT COUNT(*) FROM room_folder"), "0");
    EXPECT_EQ(column("SELECT id FROM room_file"), std::vector<std::string>{id(outside)});
    drain_server_strand();
    EXPECT_FALSE(file_exists(path(obj_path(deep)))) << "the stored files of the whole tree are freed";

    const std::uint64_t elsewhere = add_folder(other_room_id, "o", a_id);
    // The same request again with only the folder changed: its room no longer matches the
    // folder's, so it answers without error and removes nothing.
    request->folder_id = elsewhere;
    EXPECT_EQ(a.ask<room_remove_folder_response>(*request)->status, data_status::none);
    EXPECT_EQ(value("SELECT COUNT(*) FROM room_folder"), "1") << "a folder of another room stays";
}

// A cycle of folders, which an older database may hold: the removal walks each folder once
// and ends, the stored files of the cycle freed.
TEST_F(room_file_change, a_folder_cycle_is_removed_once)
{
    const std::string inside = "inside a cycle";
    const std::uint64_t first = add_folder(room_id, "first", a_id);
    const std::uint64_t second = add_folder(room_id, "second", a_id, first);
    add_file(room_id, store_bytes(inside), "f", a_id, second);
    // Written by SQL because a move request that would close a cycle is refused. Now "first" is
    // under "second" and "second" under "first", so a walk down that did not remember where it had
    // been would go round without end.
    run("UPDATE room_folder SET folder_id = " + id(second) + " WHERE id = " + id(first));
    auto request = request_in<room_remove_folder_request>(room_id);
    request->folder_id = first;
    const auto answer = a.ask<room_remove_folder_response>(*request);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, data_status::none);
    drain_server_strand();
    // The file is in "second" while "first" was the folder named, so the walk must have gone one
    // step round the cycle to find it.
    EXPECT_FALSE(file_exists(path(obj_path(inside))));
}

} // namespace
} // namespace tav
