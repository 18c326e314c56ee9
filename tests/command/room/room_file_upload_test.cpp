// Room file uploads end to end: new, resumed, stored whole, same name with the same or other
// content, the refusals that come before any byte, a digest that does not match, and a
// client that stops mid-upload.
#include "room_file_fixture.h"

#include "command/record_bounds.h"
#include "core/file_util.h"
#include "message/room/room_add_file_request.h"
#include "message/room/room_add_file_response.h"

#include <functional>

namespace tav {
namespace {

using test::file_bytes;

// Adds to the room fixture the two halves of an upload: a request that announces the content, then
// the bytes the server's first answer says are still to come. Tests join them by passing that
// first answer to send_rest.
class room_file_upload : public test::room_file_fixture
{
protected:
    // Size and upload_size both start as the content's length and the hash is taken from the same
    // bytes, so the request is consistent until a test changes a field of it.
    std::shared_ptr<room_add_file_request> upload_request(const std::string& content, const std::string& name = "a.bin")
    {
        // Static, so the count runs on across calls and tests in the process: the first request
        // gets 5,001. Two requests for the same content thus differ in timestamp, and a test that
        // wants a shared one must overwrite the field.
        static std::uint64_t next_timestamp = 5'000;
        auto request = std::make_shared<room_add_file_request>();
        request->id = 1;
        request->timestamp = ++next_timestamp;
        request->channel_id = channel_id;
        request->room_id = room_id;
        request->hash = test::sha512(content);
        request->name = name;
        request->size = content.size();
        request->upload_size = content.size();
        return request;
    }

    // Sends the bytes the answer asks for and answers the final response.
    std::shared_ptr<room_add_file_response> send_rest(test::text_client& client, const std::string& content,
                                                      const room_add_file_response& first)
    {
        // The server asks for the tail: with 100 bytes and 60 remaining, sending starts at offset
        // 40. Remaining must not exceed the content's size, or the unsigned subtraction wraps and
        // substr throws.
        client.send(std::string_view(content).substr(content.size() - first.remaining));
        return client.read_as<room_add_file_response>();
    }

    // Counts the whole table, not one room, and gives the number as text, so callers compare it
    // with strings such as "1".
    std::string files() { return value("SELECT COUNT(*) FROM room_file"); }
};

// The steps build on one another: the repeat and the replacement need the row the first upload
// made, and the last step needs the content the replacement stored.
TEST_F(room_file_upload, a_new_file_then_the_same_name)
{
    const std::string content = file_bytes(100);
    const auto first = a.ask<room_add_file_response>(*upload_request(content));
    ASSERT_TRUE(first);
    EXPECT_EQ(first->status, data_status::none);
    EXPECT_EQ(first->remaining, 100u);
    // No row exists until the bytes are in, so the first answer carries no id; the final one does.
    EXPECT_EQ(first->file_id, 0u);
    const auto final = send_rest(a, content, *first);
    ASSERT_TRUE(final);
    EXPECT_EQ(final->status, data_status::none);
    EXPECT_EQ(final->remaining, 0u);
    const std::uint64_t file = final->file_id;
    ASSERT_NE(file, 0u);
    EXPECT_EQ(read_file(path(obj_path(content))), content);
    EXPECT_TRUE(eventually_told("add " + id(file)));

    // The same name and content: that file, nothing stored, nobody told.
    const auto same = a.ask<room_add_file_response>(*upload_request(content, "A.BIN"));
    ASSERT_TRUE(same);
    // The repeat asked for "A.BIN" and gets the id of "a.bin", so names match without regard to
    // case. It also had a newer timestamp, which did not make it another file.
    EXPECT_EQ(same->file_id, file);
    EXPECT_EQ(files(), "1");

    // The same name, other content: replaced in place, its bytes asked for whole.
    const std::string other = file_bytes(80, 'q');
    const auto replacing = a.ask<room_add_file_response>(*upload_request(other));
    ASSERT_TRUE(replacing);
    EXPECT_EQ(replacing->remaining, 80u);
    const auto replaced = send_rest(a, other, *replacing);
    ASSERT_TRUE(replaced);
    EXPECT_EQ(replaced->file_id, file);
    // The query needs no WHERE because the table still holds one row. The modified time being set
    // tells a replacement from a fresh insert.
    EXPECT_EQ(value("SELECT size || '|' || name || '|' || (modified IS NOT NULL) FROM room_file"), "80|a.bin|1");
    EXPECT_TRUE(eventually_told("edit " + id(file)));
    // Counted after the edit has been seen, because a notice about the earlier repeat would have
    // gone out before it.
    EXPECT_EQ(told("add " + id(file)), 1u) << "the same name and content told nobody";

    // A content a file of the room names is taken without its bytes: one answer.
    const auto whole = a.ask<room_add_file_response>(*upload_request(other, "b.bin"));
    ASSERT_TRUE(whole);
    EXPECT_EQ(whole->status, data_status::none);
    EXPECT_EQ(whole->remaining, 0u);
    EXPECT_NE(whole->file_id, 0u);
    // Two rows now name the same stored content under different ids.
    EXPECT_NE(whole->file_id, file);
    EXPECT_TRUE(a.reads_requests());
}

// A repeat is known by what it asks for (its folder, name and digest), never by its
// timestamp alone: clients stamp in milliseconds, so the files of one folder upload share one.
// A row the table's key would refuse (the caller's timestamp on another file of the folder)
// is refused at the request, before any byte is asked for.
TEST_F(room_file_upload, a_timestamp_alone_is_no_repeat)
{
    const std::uint64_t folder = add_folder(room_id, "f", a_id);
    // Gives the answer that settles the request: the first one if it refuses or asks for nothing,
    // otherwise the one after the bytes. It uses EXPECT because ASSERT cannot stand in a lambda
    // that returns a value, so a missing answer comes back as null for the caller to check.
    const auto upload = [this](const std::shared_ptr<room_add_file_request>& request, const std::string& content) {
        const auto first = a.ask<room_add_file_response>(*request);
        EXPECT_TRUE(first);
        return first && first->status == data_status::none && first->remaining != 0 ? send_rest(a, content, *first) : first;
    };
    const std::string content = file_bytes(100, 'f');
    const auto original = upload_request(content, "first.bin");
    // Kept so that the rows below can put this one timestamp in place of the fresh one
    // upload_request gives them.
    const std::uint64_t timestamp = original->timestamp;
    const auto made = upload(original, content);
    ASSERT_TRUE(made);
    const std::uint64_t first = made->file_id;
    ASSERT_NE(first, 0u);

    enum outcome
    {
        the_first,
        a_new_file,
        refused_at_the_request,
    };
    // The order of the rows matters. "second.bin" puts the shared timestamp into the folder, and
    // that is what makes "fourth.bin" a conflict there. Seed 'f' yields the same 100 bytes as the
    // original, so those rows are true repeats, even with the limit at 10 bytes.
    const struct
    {
        const char* name;
        const char* file;
        std::uint64_t folder;
        char seed;
        std::function<void()> before;
        outcome expected;
    } rows[] = {
        {"the same request again", "first.bin", 0, 'f', [] {}, the_first},
        {"the same request once the limit is lower", "first.bin", 0, 'f',
         [] { run("UPDATE role SET file_size = 10 WHERE id = 1"); }, the_first},
        {"another name into another folder", "second.bin", folder, 's', [] {}, a_new_file},
        {"another name at the top level", "third.bin", 0, 't', [] {}, a_new_file},
        {"another name in a folder that has the timestamp", "fourth.bin", folder, 'u', [] {}, refused_at_the_request},
        {"another's file replaced that would take the caller's timestamp in the folder", "theirs.bin", folder, 'v',
         [&] {
             // The row is Bo's, so it can hold the shared timestamp in the folder beside the
             // caller's "second.bin".
             const auto theirs = add_file(room_id, test::sha512("theirs"), "theirs.bin", b_id, folder);
             run("UPDATE room_file SET nonce = " + id(timestamp) + " WHERE id = " + id(theirs));
             // With 0x20 the caller may replace another user's file, so the refusal comes from the
             // timestamp and not from a missing permission.
             set_permissions(1, 0x8 | 0x10 | 0x20);
         },
         refused_at_the_request},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Undoes the limit of 10 a previous row may have set; it has to run before the row's own
        // setup, which may lower it again.
        run("UPDATE role SET file_size = 0 WHERE id = 1");
        row.before();
        const std::string bytes = file_bytes(100, row.seed);
        auto request = upload_request(bytes, row.file);
        request->timestamp = timestamp;
        request->folder_id = row.folder;
        // Taken after the row's setup, which may itself insert a file.
        const std::string rows_before = files();
        if (row.expected == refused_at_the_request) {
            const auto refused = a.ask<room_add_file_response>(*request);
            ASSERT_TRUE(refused);
            EXPECT_EQ(refused->status, data_status::exception);
            EXPECT_EQ(refused->remaining, 0u);
            EXPECT_EQ(files(), rows_before);
            // No temporary file shows that the refusal came before an upload was begun.
            EXPECT_EQ(tmp_files(), 0u);
            EXPECT_TRUE(a.reads_requests());
            continue;
        }
        const auto answer = upload(request, bytes);
        ASSERT_TRUE(answer);
        switch (row.expected) {
        case the_first:
            EXPECT_EQ(answer->status, data_status::none);
            EXPECT_EQ(answer->file_id, first);
            EXPECT_EQ(files(), rows_before);
            break;
        case a_new_file:
            EXPECT_EQ(answer->status, data_status::none);
            EXPECT_NE(answer->file_id, 0u);
            EXPECT_NE(answer->file_id, first);
            // A file at the top level has a NULL folder, which IFNULL turns into the 0 the table
            // uses: "third.bin" reads back as "third.bin|0".
            EXPECT_EQ(value("SELECT name || '|' || IFNULL(folder_id, 0) FROM room_file WHERE id = " +
                            id(answer->file_id)),
                      std::string(row.file) + "|" + id(row.folder));
            break;
        // Not reached, since these rows leave the loop body at the continue above; it keeps the
        // switch complete over the enum.
        case refused_at_the_request:
            break;
        }
        EXPECT_TRUE(a.reads_requests());
    }
}

// Accepted rows sit among the refused ones to mark where a rule begins, such as a name at its
// bound and one a byte longer. No content is sent for them, so they leave no file behind.
TEST_F(room_file_upload, refusals_before_any_byte)
{
    const std::string content = file_bytes(100, 'r');
    const std::uint64_t theirs = add_file(room_id, test::sha512("theirs"), "theirs.bin", b_id);
    const std::uint64_t elsewhere = add_folder(other_room_id, "f", a_id);
    const struct
    {
        const char* name;
        // Changes an otherwise valid request, or the permissions and limits around it, so that a
        // refusal can be traced to that one change.
        std::function<void(room_file_upload&, room_add_file_request&)> setup;
        std::uint8_t status;
        std::uint64_t remaining;
    } rows[] = {
        {"another user's file with bit 4 only", [](auto&, auto& r) { r.name = "theirs.bin"; }, 3, 0},
        {"another user's file with bit 5", [](auto& f, auto& r) {
             f.set_permissions(1, 0x8 | 0x10 | 0x20);
             r.name = "theirs.bin";
         }, 0, 100},
        {"a folder of another room", [&](auto&, auto& r) { r.folder_id = elsewhere; }, 8, 0},
        {"a folder that is none", [](auto&, auto& r) { r.folder_id = 999; }, 8, 0},
        {"a name of white space", [](auto&, auto& r) { r.name = "  "; }, 9, 0},
        {"a name at its bound", [](auto&, auto& r) { r.name = std::string(max_file_name_bytes, 'n'); }, 0, 100},
        {"a name one byte past it", [](auto&, auto& r) { r.name = std::string(max_file_name_bytes + 1, 'n'); }, 7,
         0},
        {"limit 1,000: 1,029 bytes", [](auto&, auto& r) {
             // The request's size stays at 100, so it is upload_size that is held against the
             // limit. A limit of 1,000 still admits 1,028 and refuses 1,029, and the admitted row
             // is asked for 1,028 bytes, not 100.
             run("UPDATE role SET file_size = 1000 WHERE id = 1");
             r.upload_size = 1029;
         }, 7, 0},
        {"limit 1,000: 1,028 bytes", [](auto&, auto& r) {
             run("UPDATE role SET file_size = 1000 WHERE id = 1");
             r.upload_size = 1028;
         }, 0, 1028},
        {"no upload bit", [](auto& f, auto&) { f.set_permissions(1, 0x8); }, 3, 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // A new connection for each row, because an accepted request leaves its connection waiting
        // for content that never comes.
        test::text_client client;
        client.keys = a.keys;
        connect(client);
        // Permissions and limit are put back before the row's setup, since earlier rows change
        // both and nothing else restores them.
        set_permissions(1, 0x8 | 0x10);
        run("UPDATE role SET file_size = 0 WHERE id = 1");
        auto request = upload_request(content);
        row.setup(*this, *request);
        const auto answer = client.ask<room_add_file_response>(*request);
        ASSERT_TRUE(answer);
        EXPECT_EQ(code(answer->status), row.status);
        EXPECT_EQ(answer->remaining, row.remaining);
        // Accepted connections are left out: they expect file bytes next, not a request.
        if (row.status != 0) {
            EXPECT_TRUE(client.reads_requests());
        }
    }
    EXPECT_EQ(value("SELECT owner_id FROM room_file WHERE id = " + id(theirs)), id(b_id));
}

TEST_F(room_file_upload, a_partial_resumes_and_a_mismatch_stores_nothing)
{
    const std::string content = file_bytes(100, 'p');
    ASSERT_EQ(a.ask<room_add_file_response>(*upload_request(content))->remaining, 100u);
    a.send(std::string_view(content).substr(0, 40));
    a.socket->close();
    test::text_client again;
    again.keys = a.keys;
    connect(again);
    // Built anew, so it has another timestamp than the interrupted request; the 40 bytes already
    // sent are still found, leaving 60 to send.
    const auto resumed = again.ask<room_add_file_response>(*upload_request(content));
    ASSERT_TRUE(resumed);
    EXPECT_EQ(resumed->remaining, 60u);
    const auto final = send_rest(again, content, *resumed);
    ASSERT_TRUE(final);
    EXPECT_NE(final->file_id, 0u);
    // Comparing the whole file shows that the tail was joined to the earlier 40 bytes at the right
    // place.
    EXPECT_EQ(read_file(path(obj_path(content))), content);

    const std::string claimed = file_bytes(50, 'm');
    const auto first = again.ask<room_add_file_response>(*upload_request(claimed, "m.bin"));
    ASSERT_EQ(first->remaining, 50u);
    // The same length as claimed but other bytes, so the upload completes and the digest alone is
    // wrong.
    const auto refused = send_rest(again, file_bytes(50, 'n'), *first);
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->status, data_status::invalid_hash);
    // The one row is the resumed file from above; the mismatch added none.
    EXPECT_EQ(files(), "1");
    EXPECT_FALSE(file_exists(path(obj_path(claimed))));
    EXPECT_TRUE(again.reads_requests());
}

TEST_F(room_file_upload, a_client_stopping_mid_upload_is_disconnected)
{
    // Set before the upload starts, so that the stall after 10 of 5,000 bytes runs into a limit of
    // 200 milliseconds.
    store->step_time_limit = std::chrono::milliseconds(200);
    const std::string content = file_bytes(5000, 's');
    ASSERT_EQ(a.ask<room_add_file_response>(*upload_request(content))->remaining, 5000u);
    a.send(std::string_view(content).substr(0, 10));
    // The client keeps its socket open, so the close can only come from the server's side.
    EXPECT_TRUE(a.closed_by_server());
    EXPECT_EQ(files(), "0");
}

} // namespace
} // namespace tav
