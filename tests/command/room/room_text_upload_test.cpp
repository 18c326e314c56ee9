// Room text attachments end to end: stored files taken whole, a resumed partial, the limits
// of public and private texts, refusals before and after the bytes, and uploads that end
// without their text.
#include "room_text_fixture.h"

#include "core/file_util.h"
#include "message/server/server_ping_request.h"

#include <functional>

namespace tav {
namespace {

using test::eventually;
using test::file_bytes;
using test::room_file_header;
using test::room_text;

// The tests either let the fixture's post_with run a whole exchange or drive it by hand: announce,
// one header for each file, then the raw bytes. stored looks for the object file and stored_rows
// for database rows, so a test can tell bytes left behind from a text left behind.
class room_text_upload : public test::room_text_fixture
{
protected:
    // Posts a text announcing the attachments: the first answer, text id 0.
    void announce(test::text_client& client, std::uint32_t files, std::uint64_t social_id = 0)
    {
        auto request = room_text(1, "files", files);
        request->social_id = social_id;
        const auto first = client.ask<room_add_text_response>(*request);
        // A failed ASSERT here returns from announce alone; the calling test goes on, and its next
        // read then fails too.
        ASSERT_TRUE(first);
        EXPECT_EQ(first->status, data_status::none);
        EXPECT_EQ(first->text_id, 0u);
    }

    bool stored(const std::string& content) { return file_exists(path(obj_path(content))); }
    std::uint64_t stored_rows()
    {
        // Both counts are unsigned, so the sum is 0 only when neither a text nor an attachment row
        // exists.
        return count("SELECT COUNT(*) FROM room_text") + count("SELECT COUNT(*) FROM room_text_file");
    }
};

// Files of the room are taken from its readers without their bytes; the first post sends them.
TEST_F(room_text_upload, two_files_the_room_holds_are_taken_without_their_bytes)
{
    // Two attachments are within a limit of two (three are refused before the exchange).
    set_room_role(post_texts, {.attachments = 2});
    std::vector<std::uint64_t> asked;
    ASSERT_NE(post_with(a, {file_bytes(70, 'a'), file_bytes(80, 'b')}, 1, &asked), 0u);
    EXPECT_EQ(asked, (std::vector<std::uint64_t>{70, 80}));
    asked.clear();
    const std::uint64_t id = post_with(a, {file_bytes(70, 'a'), file_bytes(80, 'b')}, 1, &asked);
    ASSERT_NE(id, 0u);
    EXPECT_EQ(asked, (std::vector<std::uint64_t>{0, 0}));
    // Bytes are shared, rows are not: the second text has two attachment rows of its own although
    // nothing was sent for it.
    EXPECT_EQ(count("SELECT COUNT(*) FROM room_text_file WHERE text_id = " + std::to_string(id)), 2u);
    EXPECT_TRUE(a.reads_requests());
}

TEST_F(room_text_upload, a_partial_of_300_bytes_resumes_at_300)
{
    const std::string content = file_bytes(1000, 'r');
    announce(a, 1);
    ASSERT_EQ(a.ask<room_add_text_file_response>(*room_file_header(content))->remaining, 1000u);
    // The connection closes with 300 of the 1,000 bytes sent, which leaves a partial for the next
    // header of the same content to find.
    a.send(std::string_view(content).substr(0, 300));
    a.socket->close();

    test::text_client again;
    // The keys are set before connecting, so that the second connection belongs to the same user
    // as the first.
    again.keys = a.keys;
    connect(again);
    announce(again, 1);
    const auto resumed = again.ask<room_add_text_file_response>(*room_file_header(content));
    ASSERT_TRUE(resumed);
    EXPECT_EQ(resumed->remaining, 700u);
    again.send(std::string_view(content).substr(300));
    // Two messages follow the last byte without being asked for: the file's answer with nothing
    // remaining, then the text's answer with its id. They have to be read in that order.
    const auto whole = again.read_as<room_add_text_file_response>();
    ASSERT_TRUE(whole);
    EXPECT_EQ(whole->remaining, 0u);
    const auto final = again.read_as<room_add_text_response>();
    ASSERT_TRUE(final);
    EXPECT_NE(final->text_id, 0u);
    // The whole content is compared, so a resumed part written at a wrong offset fails here even
    // if the length is right.
    EXPECT_EQ(read_file(path(obj_path(content))), content);
}

TEST_F(room_text_upload, the_second_of_three_failing_its_digest_stores_no_row)
{
    const std::string first = file_bytes(90, 'f');
    const std::string second = file_bytes(100, 's');
    announce(a, 3);
    ASSERT_EQ(a.ask<room_add_text_file_response>(*room_file_header(first))->remaining, 90u);
    a.send(first);
    ASSERT_EQ(a.read_as<room_add_text_file_response>()->status, data_status::none);
    ASSERT_EQ(a.ask<room_add_text_file_response>(*room_file_header(second))->remaining, 100u);
    // As many bytes as the header promised, but others: the length is met and only the digest can
    // refuse them.
    a.send(file_bytes(100, 'x'));
    const auto refused = a.read_as<room_add_text_file_response>();
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->status, data_status::invalid_hash);
    EXPECT_FALSE(stored(second));
    EXPECT_EQ(stored_rows(), 0u);
    EXPECT_TRUE(a.reads_requests());
    // The first file had been accepted, so it has to be taken away again; that may happen after
    // the refusal's answer, hence the polling.
    EXPECT_TRUE(eventually([&] { return !stored(first); })) << "the accepted first file is named by no row";
}

// One header each: its answer, and that the connection then reads requests again.
TEST_F(room_text_upload, headers_answered_by_their_checks)
{
    const std::string content = file_bytes(100, 'h');
    // A limit of 1,000 lets 1,028 bytes pass and refuses 1,029 with status 7. Only the limit of
    // the text's own kind counts: social_id 0 makes a public text, which the private limit leaves
    // alone, and social_id 5 a private one.
    const struct
    {
        const char* name;
        test::room_limits limits;
        std::uint64_t social_id;
        std::function<void(room_add_text_file_request&)> setup;
        std::uint8_t status;
        std::uint64_t remaining;
    } rows[] = {
        {"a preview that does not match",
         {},
         0,
         [](auto& h) {
             h.image = "preview";
             h.image_hash = test::sha512("other");
         },
         4,
         0},
        {"public 1,000: 1,028 bytes",
         {.public_attachment_size = 1000},
         0,
         [](auto& h) { h.upload_size = 1028; },
         0,
         1028},
        {"public 1,000: 1,029 bytes", {.public_attachment_size = 1000}, 0, [](auto& h) { h.upload_size = 1029; }, 7, 0},
        {"private 1,000: 1,029 bytes, a public text",
         {.private_attachment_size = 1000},
         0,
         [](auto& h) { h.upload_size = 1029; },
         0,
         1029},
        {"private 1,000: 1,028 bytes",
         {.private_attachment_size = 1000},
         5,
         [](auto& h) { h.upload_size = 1028; },
         0,
         1028},
        {"private 1,000: 1,029 bytes",
         {.private_attachment_size = 1000},
         5,
         [](auto& h) { h.upload_size = 1029; },
         7,
         0},
        {"a name of blanks", {}, 0, [](auto& h) { h.name = " \t "; }, 9, 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Each row has its own connection, because an accepted header leaves the server waiting
        // for bytes that this test never sends.
        test::text_client client;
        connect(client);
        set_room_role(post_texts, row.limits);
        announce(client, 1, row.social_id);
        auto header = room_file_header(content);
        row.setup(*header);
        const auto answer = client.ask<room_add_text_file_response>(*header);
        ASSERT_TRUE(answer);
        EXPECT_EQ(code(answer->status), row.status);
        EXPECT_EQ(answer->remaining, row.remaining);
        // Only a refused header ends the exchange; after an accepted one the next bytes belong to
        // the file, so no request could be tried.
        if (row.status != 0) {
            EXPECT_TRUE(client.reads_requests());
        }
    }
    EXPECT_EQ(stored_rows(), 0u);
    EXPECT_FALSE(stored(content));
}

TEST_F(room_text_upload, an_exchange_that_stops_closes_and_stores_nothing)
{
    // The stopped upload ends by this limit alone, so a short one keeps the test from waiting for
    // the store's usual time.
    store->step_time_limit = std::chrono::milliseconds(200);
    const std::string content = file_bytes(5000, 'z');
    const struct
    {
        const char* name;
        std::function<void(test::text_client&)> act;
    } rows[] = {
        {"a frame that is no attachment",
         [&](auto& client) {
             // The announcement makes the server expect a file header. A ping is a sound request
             // elsewhere, but here it ends the connection.
             announce(client, 1);
             client.send(server_ping_request().serialize());
         }},
        // The header goes with the text, so that it is there however long the client takes.
        {"stopped mid-upload",
         [&](auto& client) {
             client.send(room_text(1, "files", 1)->serialize());
             client.send(room_file_header(content)->serialize());
             // The client is a generic lambda's parameter, so its type is dependent and the call
             // needs the template keyword.
             const auto posted = client.template read_as<room_add_text_response>();
             ASSERT_TRUE(posted);
             EXPECT_EQ(posted->status, data_status::none);
             const auto asked = client.template read_as<room_add_text_file_response>();
             ASSERT_TRUE(asked);
             ASSERT_EQ(asked->remaining, 5000u);
             // 4,000 of the 5,000 bytes never come, and the client stays connected: the server has
             // to be the one that gives up.
             client.send(std::string_view(content).substr(0, 1000));
         }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        test::text_client client;
        connect(client);
        row.act(client);
        // Unlike a refused header or a wrong digest, after which the connection reads requests
        // again, these two cases cost the client its connection.
        EXPECT_TRUE(client.closed_by_server());
        EXPECT_EQ(stored_rows(), 0u);
        EXPECT_FALSE(stored(content));
    }
}

} // namespace
} // namespace tav
