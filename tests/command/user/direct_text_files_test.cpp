// Attachments of direct texts end to end: the upload exchange with its two rows per file,
// resumes and refusals; the record, preview and streamed reads of each side's own rows; and
// the stored files removed once no row names them.
#include "direct_text_fixture.h"

#include "core/file_util.h"
#include "message/data_response.h"
#include "message/file_data.h"
#include "message/server/server_ping_request.h"
#include "message/user/user_fieldless_messages.h"
#include "message/user/user_get_text_file_data_request.h"
#include "message/user/user_get_text_file_data_response.h"
#include "message/user/user_get_text_file_image_response.h"
#include "message/user/user_get_text_file_response.h"

#include <functional>

namespace tav::test {
namespace {

// Drives the attachment exchange of direct texts against a running server and checks its answers,
// the database rows and the stored objects. An upload runs in a fixed order: open announces the
// number of files, then each file sends a header and the bytes the server still lacks, and a
// closing user_add_text_response carries the id of the stored text. The helpers cover that path:
// attach handles one file, and post_with runs the whole exchange for a single file. Reads and
// removals then start from the ids that post_with, partner_of and file_of give.
class direct_text_files : public direct_text_fixture
{
protected:
    // Opens a text to Cy announcing `files` attachments: the first answer's status.
    std::uint8_t open(text_client& client, std::uint32_t files)
    {
        auto request = text_to(cy, "with files");
        request->files = files;
        const auto first = client.ask<user_add_text_response>(*request);
        // With files announced, the first answer carries text id 0 whether the text is accepted or
        // refused. The real id arrives in a second user_add_text_response after the last file.
        EXPECT_TRUE(first && first->text_id == 0);
        // 255 stands for a missing answer, so it can't be mistaken for the 0 or 7 that the tests
        // expect here.
        return first ? code(first->status) : 255;
    }

    // Sends one header and, when asked for, its bytes: the last answer to it.
    std::shared_ptr<user_add_text_file_response> attach(text_client& client,
                                                        const std::shared_ptr<user_add_text_file_request>& header,
                                                        std::string_view content)
    {
        auto answer = client.ask<user_add_text_file_response>(*header);
        // A refusal or a remaining of 0 is the last answer to this header. Waiting for another one
        // here would take the closing text answer or block.
        if (!answer || answer->status != data_status::none || answer->remaining == 0)
            return answer;
        // The server counts what it lacks from the end of the file, so the tail is sent: with
        // 5'000 bytes and 4'000 remaining, the bytes from 1'000 on.
        client.send(content.substr(content.size() - answer->remaining));
        return client.read_as<user_add_text_file_response>();
    }

    // A text from Bob to Cy with one file (and a preview): Bob's copy id.
    std::uint64_t post_with(std::string_view content, std::string preview = {})
    {
        EXPECT_EQ(open(bob_client, 1), 0);
        auto header = direct_file(content);
        if (!preview.empty()) {
            // The hash is taken before the move on the next line, which leaves preview without its
            // content.
            header->image_hash = sha512(preview);
            header->image = std::move(preview);
        }
        const auto accepted = attach(bob_client, header, content);
        EXPECT_TRUE(accepted && accepted->status == data_status::none && accepted->remaining == 0);
        // The closing answer follows the last file without a further request. It must be read
        // here, or the next ask on this client would receive it instead.
        const auto final = bob_client.read_as<user_add_text_response>();
        EXPECT_TRUE(final && final->status == data_status::none);
        return final ? final->text_id : 0;
    }

    // The row id of a text's attachment, the lowest one if there are several. A text without files
    // makes MIN give NULL, and std::stoull throws on that text.
    static std::uint64_t file_of(std::uint64_t text_id)
    {
        return std::stoull(one_value("SELECT MIN(id) FROM user_text_file WHERE text_id = " + id_text(text_id)));
    }

    // Fills the fields that the record, preview and data requests share. The peer is the other
    // side of the conversation, not the asker, and data requests still need their chunk_size set
    // by the caller.
    template <class Request>
    std::shared_ptr<Request> file_request(const joined& peer, std::uint64_t text_id, std::uint64_t file_id)
    {
        auto request = std::make_shared<Request>();
        request->id = 1;
        request->user_id = peer.id;
        request->text_id = text_id;
        request->file_id = file_id;
        return request;
    }
};

TEST_F(direct_text_files, two_files_of_one_digest_get_two_pairs_of_rows)
{
    const std::string content = file_bytes(3'000);
    ASSERT_EQ(open(bob_client, 2), 0);
    // The header is sent by hand rather than through attach, so that remaining can be checked both
    // before and after the bytes.
    const auto first = bob_client.ask<user_add_text_file_response>(*direct_file(content));
    ASSERT_TRUE(first);
    EXPECT_EQ(first->remaining, 3'000u);
    bob_client.send(content);
    const auto received = bob_client.read_as<user_add_text_file_response>();
    ASSERT_TRUE(received);
    EXPECT_EQ(received->status, data_status::none);
    EXPECT_EQ(received->remaining, 0u);
    // Stored whole by now: answered at once, no byte sent.
    const auto second = bob_client.ask<user_add_text_file_response>(*direct_file(content));
    ASSERT_TRUE(second);
    EXPECT_EQ(second->remaining, 0u);
    const auto final = bob_client.read_as<user_add_text_response>();
    ASSERT_TRUE(final);
    ASSERT_NE(final->text_id, 0u);
    const std::uint64_t mine = final->text_id;
    const std::uint64_t theirs = partner_of(mine);
    // Two rows per side although both files have the same digest: rows are counted per attachment,
    // while the content is stored under one path.
    EXPECT_EQ(count_of("user_text_file", "text_id = " + id_text(mine) + " AND owner_id = " + id_text(bob.id)), 2u);
    EXPECT_EQ(count_of("user_text_file", "text_id = " + id_text(theirs) + " AND owner_id = " + id_text(cy.id)), 2u);
    // Each of Bob's rows names its partner in Cy's copy, and back.
    EXPECT_EQ(count_of("user_text_file AS b JOIN user_text_file AS c ON c.id = b.file_id AND b.id = c.file_id",
                       "b.text_id = " + id_text(mine) + " AND c.text_id = " + id_text(theirs)),
              2u);
    EXPECT_EQ(read_file(path(obj_path(content))), content);
    EXPECT_TRUE(bob_client.reads_requests());
    // Two files still give Cy a single notify, since the whole vector is compared. It names Cy's
    // own copy, not Bob's.
    EXPECT_EQ(news(cy_client, 1), std::vector<std::string>{line(data_type::add_text, theirs, bob, cy)});
}

TEST_F(direct_text_files, a_broken_upload_resumes_where_it_stopped)
{
    const std::string content = file_bytes(5'000);
    ASSERT_EQ(open(bob_client, 1), 0);
    // Only the first 1'000 of the 5'000 announced bytes are sent before the socket closes.
    ASSERT_EQ(bob_client.ask<user_add_text_file_response>(*direct_file(content))->remaining, 5'000u);
    bob_client.send(std::string_view(content).substr(0, 1'000));
    bob_client.socket->close();
    // The text row is written only when its files are complete, so a broken upload leaves none
    // behind.
    EXPECT_EQ(count_of("user_text"), 0u);

    text_client again;
    // The same keys make the second connection Bob again, under a new handshake.
    again.keys = bob_client.keys;
    again.connect(port);
    ASSERT_EQ(again.handshake(), 0);
    // The text has to be announced afresh. What survives the lost connection is the received part
    // of the file, not the exchange.
    ASSERT_EQ(open(again, 1), 0);
    const auto resumed = again.ask<user_add_text_file_response>(*direct_file(content));
    ASSERT_TRUE(resumed);
    // 5'000 announced less the 1'000 already received leaves 4'000.
    EXPECT_EQ(resumed->remaining, 4'000u);
    again.send(std::string_view(content).substr(1'000));
    EXPECT_EQ(again.read_as<user_add_text_file_response>()->remaining, 0u);
    const auto final = again.read_as<user_add_text_response>();
    ASSERT_TRUE(final);
    EXPECT_NE(final->text_id, 0u);
    EXPECT_EQ(read_file(path(obj_path(content))), content);
}

TEST_F(direct_text_files, a_refused_attachment_leaves_the_text_unstored)
{
    // Limits private attachments to 100 bytes. The attachment count stays 0, which sets no limit:
    // the two files opened below are accepted.
    set_role(0x4, 0, 0, 100);
    const struct
    {
        const char* name;
        std::function<void(user_add_text_file_request&)> spoil;
        std::uint8_t status;
    } rows[] = {
        {"a preview of another digest",
         [](auto& h) {
             h.image = "preview";
             h.image_hash = sha512("other");
         },
         4},
        {"limit 100: 129 bytes", [](auto& h) { h.upload_size = 129; }, 7},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string first = file_bytes(20, 'f');
        ASSERT_EQ(open(bob_client, 2), 0);
        // The first file is accepted before the second is refused, so the empty tables below show
        // that an accepted file is not kept without its text.
        ASSERT_EQ(attach(bob_client, direct_file(first), first)->status, data_status::none);
        auto spoiled = direct_file(file_bytes(30, 's'));
        row.spoil(*spoiled);
        const auto refused = bob_client.ask<user_add_text_file_response>(*spoiled);
        ASSERT_TRUE(refused);
        EXPECT_EQ(code(refused->status), row.status);
        EXPECT_EQ(count_of("user_text"), 0u);
        EXPECT_EQ(count_of("user_text_file"), 0u);
        // A refused attachment ends the exchange but not the connection: the next frame is read as
        // an ordinary request again.
        EXPECT_TRUE(bob_client.reads_requests());
    }
    // More files than the role allows are refused before any is read.
    set_role(0x4, 0, 1, 0);
    EXPECT_EQ(open(bob_client, 2), 7);
}

TEST_F(direct_text_files, a_frame_that_is_no_attachment_header_closes_the_connection)
{
    ASSERT_EQ(open(bob_client, 1), 0);
    server_ping_request ping;
    ping.id = 1;
    // A well-formed message of the wrong type, sent where the header is due. Unlike a refused
    // header, it costs the client its connection.
    bob_client.send(ping.serialize());
    EXPECT_TRUE(bob_client.closed_by_server());
    EXPECT_NE(log_text("error").find("Invalid user_add_text_file_request"), std::string::npos);
    EXPECT_EQ(count_of("user_text"), 0u);
}

TEST_F(direct_text_files, a_file_streams_in_chunks_from_an_offset)
{
    const std::string content = "0123456789";
    const std::uint64_t mine = post_with(content);
    const std::uint64_t file = file_of(mine);
    // The chunks follow from the 10 bytes of content: from 0 by 4 gives 4, 4 and 2 bytes, and 0 by
    // 5 ends without an empty chunk. An offset equal to the size is already refused with 13, as is
    // one beyond it.
    const struct
    {
        std::uint64_t offset;
        std::uint32_t chunk;
        std::uint8_t status;
        std::vector<std::string> chunks;
    } rows[] = {
        {0, 4, 0, {"0123", "4567", "89"}},
        {0, 5, 0, {"01234", "56789"}},
        {0, 100, 0, {"0123456789"}},
        {9, 4, 0, {"9"}},
        {10, 4, 13, {}},
        {11, 4, 13, {}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::to_string(row.offset) + " by " + std::to_string(row.chunk));
        auto request = file_request<user_get_text_file_data_request>(cy, mine, file);
        request->offset = row.offset;
        request->chunk_size = row.chunk;
        const auto answer = bob_client.ask<user_get_text_file_data_response>(*request);
        ASSERT_TRUE(answer);
        EXPECT_EQ(code(answer->status), row.status);
        std::uint64_t total = 0;
        for (const auto& chunk : row.chunks)
            total += chunk.size();
        // The answer announces the bytes from the offset to the end, not the size of the file: 1
        // for offset 9, and 0 for the refused rows.
        EXPECT_EQ(answer->remaining, total);
        for (const auto& chunk : row.chunks)
            EXPECT_EQ(bob_client.read_chunk(), chunk);
        // The next request is read once the stream ended.
        EXPECT_TRUE(bob_client.reads_requests());
    }
}

TEST_F(direct_text_files, each_side_reads_only_its_own_rows)
{
    const std::string content = file_bytes(50);
    const std::string preview = "a small preview";
    const std::uint64_t mine = post_with(content, preview);
    const std::uint64_t theirs = partner_of(mine);
    const std::uint64_t my_file = file_of(mine);
    const std::uint64_t their_file = file_of(theirs);
    // A second text of Bob's to Cy. Pairing its id with my_file gives two ids that are both Bob's
    // but don't belong together.
    const std::uint64_t other_text = post_with(file_bytes(40, 'o'));

    const auto record = bob_client.ask<user_get_text_file_response>(
        *file_request<user_get_text_file_request>(cy, mine, my_file));
    ASSERT_TRUE(record && record->file);
    EXPECT_EQ(record->file->id, my_file);
    EXPECT_EQ(record->file->name, "a.bin");
    EXPECT_EQ(record->file->size, content.size());
    EXPECT_EQ(record->file->owner_id, bob.id);
    // Cy reads the preview through Cy's own row and names Bob as the peer, so the image reached
    // both copies.
    const auto image = cy_client.ask<user_get_text_file_image_response>(
        *file_request<user_get_text_file_image_request>(bob, theirs, their_file));
    ASSERT_TRUE(image);
    EXPECT_EQ(image->image, preview);

    // Adds the chunk size that file_request leaves unset, so the data cases differ only in the ids
    // they name.
    auto data = [](std::shared_ptr<user_get_text_file_data_request> request) {
        request->chunk_size = 100;
        return request;
    };
    // Cy's row through Bob's connection, and Bob's row of another text or peer.
    const struct
    {
        const char* name;
        std::function<std::shared_ptr<data_request>()> make;
        std::uint8_t status;
    } rows[] = {
        {"record of another user's row",
         [&] { return file_request<user_get_text_file_request>(cy, theirs, their_file); }, 3},
        {"preview of another user's row",
         [&] { return file_request<user_get_text_file_image_request>(cy, theirs, their_file); }, 3},
        {"data of another user's row",
         [&] { return data(file_request<user_get_text_file_data_request>(cy, theirs, their_file)); }, 3},
        {"data of another text", [&] { return data(file_request<user_get_text_file_data_request>(cy, other_text, my_file)); },
         8},
        {"data with another peer", [&] { return data(file_request<user_get_text_file_data_request>(ada, mine, my_file)); },
         8},
        {"data by a hash of nobody",
         [&] {
             auto request = data(file_request<user_get_text_file_data_request>(cy, mine, my_file));
             // The id is cleared so that the peer is named by the hash alone.
             request->user_id = 0;
             request->user_hash = std::string(64, 's');
             return request;
         },
         14},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Asked as the base data_response, since the rows mix three request types and only the
        // status is compared.
        const auto answer = bob_client.ask<data_response>(*row.make());
        ASSERT_TRUE(answer);
        EXPECT_EQ(code(answer->status), row.status);
        EXPECT_TRUE(bob_client.reads_requests());
    }
    // Record and preview requests treat a mismatched text or peer differently from data: the
    // status is none and the result is simply empty.
    const auto no_record = bob_client.ask<user_get_text_file_response>(
        *file_request<user_get_text_file_request>(ada, mine, my_file));
    ASSERT_TRUE(no_record);
    EXPECT_EQ(no_record->status, data_status::none);
    EXPECT_FALSE(no_record->file);
    const auto no_image = bob_client.ask<user_get_text_file_image_response>(
        *file_request<user_get_text_file_image_request>(cy, other_text, my_file));
    ASSERT_TRUE(no_image);
    EXPECT_EQ(no_image->status, data_status::none);
    EXPECT_TRUE(no_image->image.empty());
}

TEST_F(direct_text_files, a_stored_file_goes_once_no_row_names_it)
{
    const auto remove = [](const joined& peer, std::uint64_t text_id, bool both) {
        auto request = std::make_shared<user_remove_text_request>();
        request->id = 1;
        request->user_id = peer.id;
        request->text_id = text_id;
        // Flag 0x2 removes both copies of the text. Without it only the asker's copy goes.
        request->set_flag(0x2, both);
        return request;
    };
    const std::string shared = file_bytes(60, 'k');
    const std::uint64_t mine = post_with(shared);
    const std::uint64_t theirs = partner_of(mine);
    // Bob's copy goes; Cy's row still names the file. Then Cy's goes, and the file with it.
    ASSERT_EQ(bob_client.ask<data_response>(*remove(cy, mine, false))->status, data_status::none);
    // Lets the queued server work finish first. Otherwise the file could still be there merely
    // because its removal had not run yet.
    drain_server_strand();
    EXPECT_TRUE(file_exists(path(obj_path(shared))));
    ASSERT_EQ(cy_client.ask<data_response>(*remove(bob, theirs, false))->status, data_status::none);
    // The file is removed some time after the answer, so its absence is waited for rather than
    // checked at once.
    EXPECT_TRUE(eventually([&] { return !file_exists(path(obj_path(shared))); }));

    const std::string both = file_bytes(70, 'g');
    const std::uint64_t sent = post_with(both);
    ASSERT_EQ(bob_client.ask<data_response>(*remove(cy, sent, true))->status, data_status::none);
    // The rows of both copies are gone by the time the answer arrives, and only the stored file
    // may follow later. The count covers the whole table, as the first text's rows were removed
    // above.
    EXPECT_EQ(count_of("user_text_file"), 0u);
    EXPECT_TRUE(eventually([&] { return !file_exists(path(obj_path(both))); }));
}

} // namespace
} // namespace tav::test
