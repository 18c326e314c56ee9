// Note file uploads and streams end to end: fresh, resumed and whole files, repeats by
// nonce, digest mismatches, limits, names, and streams from an offset.
#include "note_fixture.h"

#include "command/record_bounds.h"
#include "message/note/note_fieldless_messages.h"
#include "message/note/note_get_file_data_request.h"
#include "message/note/note_get_file_data_response.h"

#include <functional>
#include <string_view>

namespace tav {
namespace {

using test::eventually;
using test::file_bytes;

// Each test starts with one note of a's user in place. Most requests go over the one connection a,
// so a test has to read whatever frames it provokes before the next ask, or that ask would take a
// leftover frame for its answer.
class note_files : public test::note_fixture
{
protected:
    void SetUp() override
    {
        note_fixture::SetUp();
        note_id = add_note(a);
    }

    // Sends the bytes and reads the final answer: the new file id (0 when refused).
    std::uint64_t finish(test::text_client& client, std::string_view bytes, std::uint8_t status = 0)
    {
        // Works only after an ask whose answer left bytes remaining: the server then takes what
        // arrives as file content and answers a second time once the count is reached.
        client.send(bytes);
        const auto final = client.read_as<note_add_file_response>();
        EXPECT_TRUE(final);
        if (!final)
            return 0;
        EXPECT_EQ(code(final->status), status);
        // A refusal may carry a non-zero remaining, as the digest mismatch test shows with 5,000,
        // so the zero is required on success alone.
        if (status == 0) {
            EXPECT_EQ(final->remaining, 0u);
        }
        return final->file_id;
    }

    // Returns the answer that precedes the data. The chunks stay on connection a, and the caller
    // reads them with read_chunk. An of_note of 0 stands for the note made in SetUp, so this
    // helper cannot ask for note id 0.
    std::shared_ptr<note_get_file_data_response> stream(std::uint64_t file_id, std::uint32_t chunk,
                                                        std::uint64_t offset, std::uint64_t of_note = 0)
    {
        note_get_file_data_request request;
        request.id = 1;
        request.note_id = of_note != 0 ? of_note : note_id;
        request.file_id = file_id;
        request.chunk_size = chunk;
        request.offset = offset;
        return a.ask<note_get_file_data_response>(request);
    }

    std::uint64_t note_id = 0;
};

TEST_F(note_files, a_fresh_upload_is_answered_twice_and_heard_by_the_owners_devices)
{
    test::text_client second;
    // Has to come before the upload: it makes the second device's ring, and the notify is counted
    // from that ring.
    connect_second_device(second);
    const std::string content = file_bytes(5000);
    const auto first = a.ask<note_add_file_response>(*file_request(note_id, content));
    ASSERT_TRUE(first);
    EXPECT_EQ(first->status, data_status::none);
    EXPECT_EQ(first->remaining, 5000u);
    // The id is still 0 because the file gets its row only once the bytes are in and match the
    // digest.
    EXPECT_EQ(first->file_id, 0u);
    const std::uint64_t id = finish(a, content);
    EXPECT_NE(id, 0u);
    EXPECT_EQ(read_file(path(obj_path(content))), content);
    EXPECT_TRUE(a.reads_requests());
    EXPECT_TRUE(eventually([&] { return heard<note_add_file_notify>(second) == 1; }));
}

// 1,000 of 5,000 bytes, the connection lost: the same user resumes at 1,000 and the digest
// covers the whole file.
TEST_F(note_files, a_broken_upload_resumes_where_it_stopped)
{
    const std::string content = file_bytes(5000, 'k');
    ASSERT_EQ(a.ask<note_add_file_response>(*file_request(note_id, content))->remaining, 5000u);
    a.send(std::string_view(content).substr(0, 1000));
    a.socket->close();
    test::text_client again;
    // The same keys make this connection the same user, to whom the partial upload belongs.
    again.keys = a.keys;
    connect(again);
    // file_request takes a new timestamp on each call, so the nonce differs from the first
    // attempt. The partial upload is found without it: 5,000 - 1,000 already received leaves
    // 4,000.
    const auto resumed = again.ask<note_add_file_response>(*file_request(note_id, content));
    ASSERT_TRUE(resumed);
    EXPECT_EQ(resumed->remaining, 4000u);
    EXPECT_NE(finish(again, std::string_view(content).substr(1000)), 0u);
    EXPECT_EQ(read_file(path(obj_path(content))), content);
}

TEST_F(note_files, repeats_by_nonce)
{
    test::text_client second;
    connect_second_device(second);
    const std::string content = file_bytes(100);
    // Stored whole already: one answer, no bytes read.
    const std::uint64_t id = attach(a, note_id, content);
    ASSERT_NE(id, 0u);
    EXPECT_TRUE(a.reads_requests());

    // The same note, nonce and file again: the first id, no row, no notify.
    auto request = file_request(note_id, content);
    // attach builds its request internally, so the nonce it used is read back from the row. The id
    // was asserted first, since column_of gives an empty string for a missing row and stoull would
    // throw on it.
    request->timestamp = std::stoull(column_of("note_file", "nonce", id));
    const auto again = a.ask<note_add_file_response>(*request);
    EXPECT_EQ(again->status, data_status::none);
    EXPECT_EQ(again->file_id, id);
    EXPECT_EQ(rows_of("note_file"), 1u);

    // The same nonce with another file, or the same content with any other field the row
    // stores: refused as the note's key would refuse its row, before any byte is asked for.
    const std::string other = file_bytes(100, 'o');
    // Each row differs from the stored file in one respect. The other file is also 100 bytes long,
    // so its sizes agree and its digest is what clashes.
    const struct
    {
        const char* name;
        std::string_view content;
        std::function<void(note_add_file_request&)> change;
    } clashes[] = {
        {"another file", other, [](auto&) {}},
        {"another name", content, [](auto& r) { r.name = "other.bin"; }},
        {"another size", content, [](auto& r) { r.size = 99; }},
        {"a cipher text", content, [](auto& r) { r.cipher_text = "c"; }},
        {"another width", content, [](auto& r) { r.width = 7; }},
    };
    for (const auto& row : clashes) {
        SCOPED_TRACE(row.name);
        auto clash = file_request(note_id, row.content);
        // Replaces the fresh timestamp from file_request. Without this each request would be a
        // valid new attachment instead of a clash.
        clash->timestamp = request->timestamp;
        row.change(*clash);
        const auto refused = a.ask<note_add_file_response>(*clash);
        ASSERT_TRUE(refused);
        EXPECT_EQ(refused->status, data_status::exception);
        EXPECT_EQ(refused->file_id, 0u);
        EXPECT_EQ(refused->remaining, 0u);
        EXPECT_TRUE(a.reads_requests());
        EXPECT_EQ(rows_of("note_file"), 1u);
        // No temporary file shows that the refusal came before an upload was opened.
        EXPECT_EQ(tmp_files(), 0u);
    }
    EXPECT_EQ(read_file(path(obj_path(content))), content);

    // One notify in all. The fan-out tasks run side by side on the workers, so the later
    // change being heard does not mean the file's notify has landed: settle first.
    add_note(a);
    // The count is 1 and not 2 because the note from SetUp was added before the second device's
    // ring existed.
    EXPECT_TRUE(eventually([&] { return heard<note_add_notify>(second) == 1; }));
    settle();
    EXPECT_EQ(heard<note_add_file_notify>(second), 1u);
}

TEST_F(note_files, a_digest_mismatch_keeps_nothing_under_the_digests_name)
{
    const std::string content = file_bytes(5000);
    ASSERT_EQ(a.ask<note_add_file_response>(*file_request(note_id, content))->remaining, 5000u);
    // The length is right and the content wrong, so the upload runs to its end and the digest
    // alone can refuse it.
    a.send(file_bytes(5000, 'x'));
    const auto refused = a.read_as<note_add_file_response>();
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->status, data_status::invalid_hash);
    // The full size is due again: the rejected bytes are dropped, not kept as a part to resume
    // from.
    EXPECT_EQ(refused->remaining, 5000u);
    EXPECT_FALSE(file_exists(path(obj_path(content))));
    EXPECT_EQ(tmp_files(), 0u);
    EXPECT_EQ(rows_of("note_file"), 0u);
    EXPECT_TRUE(a.reads_requests());
}

TEST_F(note_files, upload_checks)
{
    const std::string content = file_bytes(100);
    const struct
    {
        const char* name;
        // Runs after the loop has reset the role and the admin flag, so a row can override either,
        // and it edits the request just before it is sent.
        std::function<void(note_files&, note_add_file_request&)> setup;
        std::uint8_t status;
        std::uint64_t remaining;
    } rows[] = {
        {"no bit 19", [](auto& f, auto&) { f.set_note_role(false, 0, 0); }, 3, 0},
        {"limit 1,000: 1,028 bytes", [](auto& f, auto& r) { f.set_note_role(true, 0, 1000), r.upload_size = 1028; },
         0, 1028},
        {"limit 1,000: 1,029 bytes", [](auto& f, auto& r) { f.set_note_role(true, 0, 1000), r.upload_size = 1029; },
         7, 0},
        {"limit 1,000, the admin flag: 1,029 bytes",
         [](auto& f, auto& r) {
             // The same upload_size as the row above, which is refused with 7; the admin flag is
             // the one difference. The request's size stays at 100, so the limit is measured on
             // upload_size.
             f.set_note_role(true, 0, 1000), r.upload_size = 1029;
             f.make_admin(f.a_id, true);
         },
         0, 1029},
        {"a preview that is not its digest's",
         [](auto&, auto& r) {
             r.image = "preview";
             // A well-formed digest of another text, so the refusal comes from comparing it with
             // the preview.
             r.image_hash = test::sha512("other");
         },
         4, 0},
        {"a plain name of blanks", [](auto&, auto& r) { r.name = " \t "; }, 9, 0},
        {"a name at its bound", [](auto&, auto& r) { r.name = std::string(max_file_name_bytes, 'n'); }, 0, 100},
        {"a name one byte past it", [](auto&, auto& r) { r.name = std::string(max_file_name_bytes + 1, 'n'); }, 7,
         0},
        {"key material at its bound", [](auto&, auto& r) { r.cipher_text = std::string(max_key_material_bytes, 'k'); },
         0, 100},
        {"key material one byte past it",
         [](auto&, auto& r) { r.cipher_text = std::string(max_key_material_bytes + 1, 'k'); }, 7, 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // An accepted row leaves its connection waiting for bytes that are not sent, and a further
        // request there would be read as file content. Hence a new connection for each row.
        test::text_client client;
        client.keys = a.keys;
        connect(client);
        // The role and the admin flag live on the server and outlast a row's connection, so both
        // are put back each time. A file limit of 0 lets the 100 bytes through: it means no limit.
        set_note_role(true, 0, 0);
        make_admin(a_id, false);
        auto request = file_request(note_id, content);
        row.setup(*this, *request);
        const auto answer = client.ask<note_add_file_response>(*request);
        ASSERT_TRUE(answer);
        EXPECT_EQ(code(answer->status), row.status);
        EXPECT_EQ(answer->remaining, row.remaining);
        // Checked for refusals alone, as an accepted upload is still expecting its bytes.
        if (row.status != 0) {
            EXPECT_TRUE(client.reads_requests());
        }
    }
    // Accepted rows leave no row either, since their content was not sent.
    EXPECT_EQ(rows_of("note_file"), 0u);
    EXPECT_FALSE(file_exists(path(obj_path("preview"))));
}

TEST_F(note_files, a_plain_name_is_trimmed_and_a_ciphered_one_kept)
{
    const struct
    {
        const char* name;
        std::string cipher_text;
        std::string stored;
        std::string type;
    } rows[] = {
        {"plain", "", "f.bin", "text"},
        {"ciphered", "c", "  f.bin ", "blob"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Different content for each row, so the second is a fresh upload and not a file that is
        // already stored.
        const std::string content = file_bytes(10, row.cipher_text.empty() ? 'p' : 'c');
        auto request = file_request(note_id, content);
        request->name = "  f.bin ";
        request->cipher_text = row.cipher_text;
        const std::uint64_t id = upload(a, *request, content)->file_id;
        ASSERT_NE(id, 0u);
        EXPECT_EQ(column_of("note_file", "name", id), row.stored);
        // column_of returns text and blob alike as a string, so the storage class needs a check of
        // its own.
        EXPECT_EQ(type_of("note_file", "name", id), row.type);
    }
}

TEST_F(note_files, a_stream_sends_from_the_offset_in_chunks)
{
    const std::string content = "0123456789";
    const std::uint64_t file = attach(a, note_id, content);
    // Ten bytes from offset 4 leave 6, sent in chunks of 4: "4567", then the short "89".
    const auto answer = stream(file, 4, 4);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, data_status::none);
    EXPECT_EQ(answer->remaining, 6u);
    EXPECT_EQ(a.read_chunk(), "4567");
    EXPECT_EQ(a.read_chunk(), "89");
    EXPECT_TRUE(a.reads_requests());

    // 10 is exactly the end and 11 lies past it. Both must give 0: an unsigned 10 - 11 would wrap
    // to a huge remaining.
    for (const std::uint64_t offset : {10, 11}) {
        SCOPED_TRACE(offset);
        const auto past = stream(file, 4, offset);
        EXPECT_EQ(past->status, data_status::none);
        EXPECT_EQ(past->remaining, 0u);
        EXPECT_TRUE(a.reads_requests()) << "no frame follows";
    }
}

TEST_F(note_files, stream_refusals)
{
    const std::string content = file_bytes(10);
    const std::uint64_t file = attach(a, note_id, content);
    // This note has the same owner, so the refusal is due to the file not being attached to it and
    // not to missing rights.
    const std::uint64_t other_note = add_note(a);
    EXPECT_EQ(stream(file, 4, 0, other_note)->status, data_status::invalid_object);
    EXPECT_EQ(stream(file + 100, 4, 0)->status, data_status::invalid_object);
    // The row stays while its stored object is gone, which is told apart from an unknown file by
    // invalid_file.
    remove_file(path(obj_path(content)));
    EXPECT_EQ(stream(file, 4, 0)->status, data_status::invalid_file);
    EXPECT_TRUE(a.reads_requests());
}

TEST_F(note_files, a_chunk_above_one_frame_is_clamped)
{
    const std::string content = file_bytes(content_store::max_frame_bytes + 10);
    const std::uint64_t file = attach(a, note_id, content);
    const auto answer = stream(file, 4'000'000, 0);
    ASSERT_TRUE(answer);
    // Clamping changes how the bytes are split, not how many are announced: one full frame, then
    // the 10 left over.
    EXPECT_EQ(answer->remaining, content.size());
    EXPECT_EQ(a.read_chunk().size(), content_store::max_frame_bytes);
    EXPECT_EQ(a.read_chunk().size(), 10u);
    EXPECT_TRUE(a.reads_requests());
}

} // namespace
} // namespace tav
