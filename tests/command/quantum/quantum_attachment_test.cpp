// Attachments of quantum texts end to end: posted through the attachment exchange (resumed
// or already stored whole), read back as records, previews and streams, quoted, and removed
// with their stored files when no other row names them.
#include "quantum_fixture.h"

#include "command/write_lock.h"
#include "core/paths_component.h"
#include "message/file_data.h"
#include "message/mention_data.h"
#include "message/quantum/quantum_fieldless_messages.h"
#include "message/quantum/quantum_get_text_file_data_request.h"
#include "message/quantum/quantum_get_text_file_data_response.h"
#include "message/quantum/quantum_get_text_file_image_response.h"
#include "message/quantum/quantum_get_text_file_response.h"
#include "message/quantum/quantum_get_text_response.h"
#include "message/text_data.h"
#include "core/clock.h"
#include "server/sweep.h"

#include <chrono>
#include <functional>
#include <optional>

namespace tav {
namespace {

using test::file_bytes;
using test::in_quantum;
using test::quantum_file;
using test::quantum_text;

class quantum_attachments : public test::quantum_fixture
{
protected:
    // No limits: role 1 of the stock schema allows one attachment a text.
    void SetUp() override
    {
        quantum_fixture::SetUp();
        set_role(0, 0, 0);
    }

    // Posts a text with these attachments, sending what each answer asks for: the text id.
    std::uint64_t post_with(test::text_client& client, std::shared_ptr<quantum_add_text_request> request,
                            const std::vector<std::string>& contents, std::vector<std::uint64_t>* remaining = nullptr)
    {
        request->files = static_cast<std::uint32_t>(contents.size());
        const auto first = client.ask<quantum_add_text_response>(*request);
        EXPECT_TRUE(first && first->status == data_status::none && first->text_id == 0);
        for (const auto& content : contents) {
            const auto answer = client.ask<quantum_add_text_file_response>(*quantum_file(request->quantum_id, content));
            EXPECT_TRUE(answer && answer->status == data_status::none);
            if (!answer)
                return 0;
            if (remaining)
                remaining->push_back(answer->remaining);
            if (answer->remaining != 0) {
                client.send(content.substr(content.size() - answer->remaining));
                const auto stored = client.read_as<quantum_add_text_file_response>();
                EXPECT_TRUE(stored && stored->status == data_status::none && stored->remaining == 0);
            }
        }
        const auto final = client.read_as<quantum_add_text_response>();
        EXPECT_TRUE(final && final->status == data_status::none);
        return final ? final->text_id : 0;
    }

    // Opens a post of two attachments to quantum 1 and sends the first, running `meanwhile`
    // while its bytes travel: the answer to the second header, which comes only once the
    // first file was accepted (its bytes still to send).
    std::shared_ptr<quantum_add_text_file_response> post_first_of_two(const std::string& first,
                                                                      const std::string& second,
                                                                      const std::function<void()>& meanwhile)
    {
        auto request = quantum_text(1, "slow");
        request->files = 2;
        const auto opening = a.ask<quantum_add_text_response>(*request);
        EXPECT_TRUE(opening && opening->status == data_status::none && opening->text_id == 0);
        const auto answer = a.ask<quantum_add_text_file_response>(*quantum_file(1, first));
        EXPECT_TRUE(answer && answer->status == data_status::none && answer->remaining != 0);
        if (!answer)
            return nullptr;
        meanwhile();
        a.send(first.substr(first.size() - answer->remaining));
        const auto whole = a.read_as<quantum_add_text_file_response>();
        EXPECT_TRUE(whole && whole->status == data_status::none && whole->remaining == 0);
        const auto next = a.ask<quantum_add_text_file_response>(*quantum_file(1, second));
        EXPECT_TRUE(next && next->status == data_status::none && next->remaining != 0);
        return next;
    }

    // Sends the rest of the second file: the post's final answer.
    std::shared_ptr<quantum_add_text_response> finish_second(const std::string& second,
                                                             const quantum_add_text_file_response& answer)
    {
        a.send(second.substr(second.size() - answer.remaining));
        const auto whole = a.read_as<quantum_add_text_file_response>();
        EXPECT_TRUE(whole && whole->status == data_status::none && whole->remaining == 0);
        return a.read_as<quantum_add_text_response>();
    }

    std::uint64_t file_of(std::uint64_t text_id)
    {
        return count("SELECT MIN(id) FROM quantum_text_file WHERE text_id = " + std::to_string(text_id));
    }

    bool stored(std::string_view content) { return file_exists(path(obj_path(content))); }

    static void run(const std::string& sql)
    {
        sql_connection_proxy lease;
        lease->execute(sql);
    }
};

// Two attachments: one resumed from a partial file, one whose file is already stored whole;
// the rows come with the text, in one transaction, after the last attachment.
TEST_F(quantum_attachments, two_attachments_one_resumed_one_stored_whole)
{
    const std::string whole = file_bytes(300, 'w');
    const std::string resumed = file_bytes(200, 'r');
    ASSERT_NE(post_with(a, quantum_text(1, "first"), {whole}), 0u);
    // Half of the second file lies in the store's partial from an interrupted upload.
    const auto header = quantum_file(1, resumed);
    {
        const auto first = a.ask<quantum_add_text_response>(*quantum_text(1, "broken", 1));
        ASSERT_TRUE(first);
        const auto answer = a.ask<quantum_add_text_file_response>(*header);
        ASSERT_TRUE(answer && answer->remaining == 200);
        a.send(resumed.substr(0, 100));
        a.socket->close();
    }
    // The same user comes back and resumes where the bytes stopped.
    test::text_client again;
    again.keys = a.keys;
    connect(again);
    std::vector<std::uint64_t> remaining;
    const std::uint64_t text = post_with(again, quantum_text(1, "second"), {resumed, whole}, &remaining);
    ASSERT_NE(text, 0u);
    ASSERT_EQ(remaining.size(), 2u);
    EXPECT_EQ(remaining[0], 100u);
    EXPECT_EQ(remaining[1], 0u) << "stored whole: nothing is sent";
    EXPECT_EQ(count("SELECT COUNT(*) FROM quantum_text_file WHERE text_id = " + std::to_string(text)), 2u);
    EXPECT_EQ(count("SELECT COUNT(*) FROM quantum_text"), 2u) << "the broken post stored nothing";
    EXPECT_TRUE(stored(resumed));
}

// A 10-byte file read from offset 4 in chunks of 4: 6 bytes follow, as 4 and 2; the end
// itself is no offset; another text's ids read nothing.
TEST_F(quantum_attachments, records_previews_and_streams)
{
    const std::string content = "0123456789";
    auto request = quantum_text(1, "with a file");
    request->files = 1;
    ASSERT_NE(a.ask<quantum_add_text_response>(*request), nullptr);
    auto header = quantum_file(1, content);
    header->image = "preview";
    header->image_hash = test::sha512("preview");
    const auto answer = a.ask<quantum_add_text_file_response>(*header);
    ASSERT_TRUE(answer && answer->remaining == 10);
    a.send(content);
    ASSERT_TRUE(a.read_as<quantum_add_text_file_response>());
    const auto posted = a.read_as<quantum_add_text_response>();
    ASSERT_TRUE(posted && posted->text_id != 0);
    const std::uint64_t text = posted->text_id;
    const std::uint64_t other = post(a, quantum_text(1, "no file"));
    const std::uint64_t file = file_of(text);

    const auto named = [&](auto request, std::uint64_t text_id) {
        request->text_id = text_id;
        request->file_id = file;
        return request;
    };
    const auto record =
        b.ask<quantum_get_text_file_response>(*named(in_quantum<quantum_get_text_file_request>(1), text));
    ASSERT_TRUE(record && record->file);
    EXPECT_EQ(record->file->size, 10u);
    EXPECT_EQ(record->file->social_id, 1u);
    const auto image =
        b.ask<quantum_get_text_file_image_response>(*named(in_quantum<quantum_get_text_file_image_request>(1), text));
    ASSERT_TRUE(image);
    EXPECT_EQ(image->image, "preview");

    auto stream = named(in_quantum<quantum_get_text_file_data_request>(1), text);
    stream->offset = 4;
    stream->chunk_size = 4;
    const auto streamed = b.ask<quantum_get_text_file_data_response>(*stream);
    ASSERT_TRUE(streamed && streamed->status == data_status::none);
    EXPECT_EQ(streamed->remaining, 6u);
    EXPECT_EQ(b.read_chunk(), "4567");
    EXPECT_EQ(b.read_chunk(), "89");
    EXPECT_TRUE(b.reads_requests());

    stream->offset = 10;
    EXPECT_EQ(b.ask<quantum_get_text_file_data_response>(*stream)->status, data_status::invalid_file);
    // Another text's ids: no record, no stream, no image.
    EXPECT_EQ(b.ask<quantum_get_text_file_response>(*named(in_quantum<quantum_get_text_file_request>(1), other))->file,
              nullptr);
    auto elsewhere = named(in_quantum<quantum_get_text_file_data_request>(1), other);
    elsewhere->chunk_size = 4;
    EXPECT_EQ(b.ask<quantum_get_text_file_data_response>(*elsewhere)->status, data_status::invalid_object);
    EXPECT_TRUE(
        b.ask<quantum_get_text_file_image_response>(*named(in_quantum<quantum_get_text_file_image_request>(1), other))
            ->image.empty());
}

// A quoted text comes nested with its own files and mentions, none of them on the quoting one.
TEST_F(quantum_attachments, quotes_keep_their_own_files_and_mentions)
{
    const std::uint64_t user = join(b, 1);
    auto quoted_request = quantum_text(1, "quoted");
    quoted_request->mentions = {std::make_shared<mention_data>(2, user)};
    const std::uint64_t quoted = post_with(a, quoted_request, {file_bytes(50)});
    auto quoting_request = quantum_text(1, "quoting");
    quoting_request->quoted_id = quoted;
    const std::uint64_t quoting = post(a, quoting_request);
    ASSERT_NE(quoting, 0u);

    auto get = in_quantum<quantum_get_text_request>(1);
    get->text_id = quoting;
    const auto answer = b.ask<quantum_get_text_response>(*get);
    ASSERT_TRUE(answer && answer->text && answer->text->quoted);
    EXPECT_TRUE(answer->text->files.empty());
    EXPECT_TRUE(answer->text->mentions.empty());
    EXPECT_EQ(answer->text->quoted->id, quoted);
    EXPECT_EQ(answer->text->quoted->files.size(), 1u);
    EXPECT_EQ(answer->text->quoted->mentions.size(), 1u);
}

// A removal takes the stored files that no other row names; clearing a quantum takes all.
TEST_F(quantum_attachments, removals_take_the_files_no_other_row_names)
{
    const std::string own = file_bytes(40, 'o');
    const std::string shared = file_bytes(60, 's');
    const std::uint64_t alone = post_with(a, quantum_text(1, "alone"), {own, shared});
    ASSERT_NE(post_with(a, quantum_text(2, "sharing"), {shared}), 0u);
    auto remove = in_quantum<quantum_remove_text_request>(1);
    remove->text_id = alone;
    EXPECT_EQ(a.ask<quantum_remove_text_response>(*remove)->status, data_status::none);
    drain_server_strand();
    EXPECT_FALSE(stored(own));
    EXPECT_TRUE(stored(shared)) << "another quantum's text still names it";

    seam->next_remove_texts = true;
    const auto cleared = std::dynamic_pointer_cast<quantum_remove_texts_response>(
        test::read_answer(a.socket->write_read(in_quantum<quantum_get_users_request>(2)->serialize())));
    ASSERT_TRUE(cleared);
    EXPECT_EQ(cleared->status, data_status::none);
    drain_server_strand();
    EXPECT_EQ(count("SELECT COUNT(*) FROM quantum_text"), 0u);
    EXPECT_FALSE(stored(shared));
}

// An upload may outlast the quantum's expiry, and the poster can send nothing else meanwhile:
// each accepted attachment refreshes the quantum, and the insert refreshes it again (or makes
// it again when the sweep ended it while the bytes travelled).
TEST_F(quantum_attachments, a_post_keeps_its_quantum_through_a_long_upload)
{
    const std::string first = file_bytes(300, 'p');
    const std::string second = file_bytes(200, 'q');
    const auto age = [&] { run("UPDATE quantum SET modified = 1 WHERE id = 1"); };
    const auto sweep = [] { expire_quanta(system_milliseconds()); };
    const auto quantum_rows = [&] { return count("SELECT COUNT(*) FROM quantum WHERE id = 1"); };
    join(a, 1);

    // Aged past expiry while the first file's bytes travel: its acceptance refreshes it, so
    // a sweep after it leaves the quantum be.
    const auto second_answer = post_first_of_two(first, second, age);
    ASSERT_TRUE(second_answer);
    sweep();
    EXPECT_EQ(quantum_rows(), 1u) << "refreshed when the first file was accepted";

    // Aged again and swept while the second file's bytes travel: the quantum goes, and the
    // post makes it again with its rows.
    age();
    sweep();
    ASSERT_EQ(quantum_rows(), 0u);
    const auto final = finish_second(second, *second_answer);
    ASSERT_TRUE(final);
    EXPECT_EQ(final->status, data_status::none);
    ASSERT_NE(final->text_id, 0u);
    sweep();
    EXPECT_EQ(quantum_rows(), 1u);
    EXPECT_EQ(count("SELECT COUNT(*) FROM quantum_text_file WHERE text_id = " + std::to_string(final->text_id)), 2u);
    EXPECT_TRUE(stored(first) && stored(second));
}

// An accepted attachment's refresh is dropped while another connection holds the database's
// lock, as the insert refreshes the quantum again: the next header is answered without the
// connection's worker waiting the lock out.
TEST_F(quantum_attachments, an_attachment_accepted_beside_another_lock_is_not_held_by_its_refresh)
{
    const std::string first = file_bytes(300, 'h');
    const std::string second = file_bytes(200, 'i');
    join(a, 1);
    const auto wait = owner->get<sql_util_component>()->lock_wait();
    std::optional<test::write_lock> lock;
    auto began = std::chrono::steady_clock::now();
    const auto second_answer = post_first_of_two(first, second, [&] {
        lock.emplace(owner->get<paths_component>()->root);
        began = std::chrono::steady_clock::now();
    });
    EXPECT_LT(std::chrono::steady_clock::now() - began, wait / 2);
    lock->end();
    ASSERT_TRUE(second_answer);
    const auto final = finish_second(second, *second_answer);
    ASSERT_TRUE(final);
    EXPECT_EQ(final->status, data_status::none);
    EXPECT_EQ(count("SELECT COUNT(*) FROM quantum_text_file WHERE text_id = " + std::to_string(final->text_id)), 2u);
}

// The poster's membership goes stale like the quantum itself: each accepted attachment and the
// insert refresh it too, so the sweep neither drops the poster during a long upload nor tells
// the other members that the poster left.
TEST_F(quantum_attachments, a_post_keeps_its_poster_a_member_through_a_long_upload)
{
    const std::string first = file_bytes(300, 'm');
    const std::string second = file_bytes(200, 'n');
    const std::uint64_t poster = join(a, 1);
    join(b, 1);
    const std::string poster_row = " WHERE quantum_id = 1 AND user_id = " + std::to_string(poster);
    const auto age = [&] { run("UPDATE quantum_user SET modified = 1" + poster_row); };
    const auto sweep_keeps_the_poster = [&] {
        expire_quanta(system_milliseconds());
        return count("SELECT COUNT(*) FROM quantum_user" + poster_row) == 1;
    };

    // Aged while the first file's bytes travel.
    const auto second_answer = post_first_of_two(first, second, age);
    ASSERT_TRUE(second_answer);
    EXPECT_TRUE(sweep_keeps_the_poster()) << "refreshed when the first file was accepted";
    const auto final = finish_second(second, *second_answer);
    ASSERT_TRUE(final && final->status == data_status::none && final->text_id != 0);

    // The insert refreshes it as well: a post without attachments by a member gone stale.
    age();
    ASSERT_NE(post(a, quantum_text(1, "quick")), 0u);
    EXPECT_TRUE(sweep_keeps_the_poster()) << "refreshed by the insert";
    EXPECT_TRUE(heard<quantum_remove_user_notify>(b).empty()) << "nobody was told the poster left";

    // The sweep still drops a member that did go stale.
    age();
    EXPECT_FALSE(sweep_keeps_the_poster());
    EXPECT_TRUE(test::eventually([&] { return heard<quantum_remove_user_notify>(b).size() == 1; }));
}

// The sweep's quantum step: an expired quantum goes with its rows and the files no other row
// names; a quantum that lives on keeps its members and the file it shares.
TEST_F(quantum_attachments, the_sweep_ends_expired_quanta_and_their_unshared_files)
{
    const std::string own = file_bytes(40, 'o');
    const std::string shared = file_bytes(60, 's');
    join(a, 1);
    const std::uint64_t member = join(b, 2);
    ASSERT_NE(post_with(a, quantum_text(1, "expiring"), {own, shared}), 0u);
    ASSERT_NE(post_with(b, quantum_text(2, "living"), {shared}), 0u);
    const std::string member_row = "SELECT modified FROM quantum_user WHERE quantum_id = 2 AND user_id = " +
                                   std::to_string(member);
    const std::uint64_t member_stamp = count(member_row);
    run("UPDATE quantum SET modified = 1 WHERE id = 1");

    expire_quanta(system_milliseconds());
    drain_server_strand();
    EXPECT_EQ(count("SELECT COUNT(*) FROM quantum WHERE id = 1"), 0u);
    EXPECT_EQ(count("SELECT COUNT(*) FROM quantum_text WHERE quantum_id = 1"), 0u);
    EXPECT_EQ(count("SELECT COUNT(*) FROM quantum_user WHERE quantum_id = 1"), 0u);
    EXPECT_EQ(count("SELECT COUNT(*) FROM quantum_text_file WHERE quantum_id = 2"), 1u);
    EXPECT_FALSE(stored(own));
    EXPECT_TRUE(stored(shared)) << "the living quantum's text still names it";
    EXPECT_EQ(count(member_row), member_stamp) << "the live quantum's member is untouched";
}

} // namespace
} // namespace tav
