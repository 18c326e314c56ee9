// Server texts end to end: posting (repeats, limits, signatures, mentions), editing,
// reading pages, ownership, removal with shared files, and who hears of a change.
#include "text_fixture.h"
#include "command/record_bounds.h"

#include "core/file_util.h"
#include "crypto/dilithium_component.h"
#include "crypto/ed25519_component.h"
#include "db/table/server_text_table.h"
#include "message/mention_data.h"
#include "message/server/server_edit_text_request.h"
#include "message/server/server_fieldless_messages.h"
#include "message/server/server_get_text_response.h"
#include "message/server/server_get_texts_request.h"
#include "message/server/server_get_texts_response.h"
#include "message/text_data.h"

#include <functional>

namespace tav {
namespace {

using test::eventually;
using test::text_request;

// Drives a server through test clients and checks both what it answers and what it leaves in its
// tables and stored files. Helpers send a request from a chosen client and reduce the answer to an
// id or a numeric status, so a test can set them beside direct row counts. Each post in a test
// builds on the rows left by earlier ones. File removal and notifies follow the answer, so the
// tests that check them must drain the server strand or poll first.
class server_texts : public test::text_fixture
{
protected:
    // Uses EXPECT and an early return because ASSERT macros need a void function. Without an
    // answer it returns 0 and leaves status untouched, so callers preset 255 to tell silence from
    // a real status.
    std::uint64_t post(test::text_client& client, std::shared_ptr<server_add_text_request> request,
                       std::uint8_t* status = nullptr)
    {
        const auto answer = client.ask<server_add_text_response>(*request);
        EXPECT_TRUE(answer);
        if (!answer)
            return 0;
        if (status)
            *status = code(answer->status);
        return answer->text_id;
    }

    // Counts rows of every owner, so the absolute counts in the tests rely on a table that starts
    // empty.
    std::uint64_t texts_stored()
    {
        sql_connection_proxy lease;
        return sql_count(lease.get(), "server_text");
    }

    // Reads the answer as the shared data_response, since the status is all that is compared; 255
    // stands for no answer.
    template <class Request>
    std::uint8_t status_of(test::text_client& client, std::uint64_t text_id)
    {
        Request request;
        request.id = 1;
        request.text_id = text_id;
        // Must be if constexpr: the other request types would otherwise have to compile with mask
        // and text too. The mask marks the text as the field being changed.
        if constexpr (std::is_same_v<Request, server_edit_text_request>) {
            request.mask = server_edit_text_request::mask_text;
            request.text = "changed";
        }
        const auto answer = client.ask<data_response>(request);
        return answer ? code(answer->status) : 255;
    }
};

TEST_F(server_texts, the_same_post_answers_the_first_id_and_another_is_refused)
{
    const std::uint64_t first = post(a, text_request(0, "one", 555));
    ASSERT_NE(first, 0u);
    EXPECT_EQ(post(a, text_request(0, "one", 555)), first);
    // The number 555 is reused with different content: this is neither a repeat, which would
    // return the first id, nor a new post, so the id is 0 and no second row appears.
    std::uint8_t status = 255;
    EXPECT_EQ(post(a, text_request(0, "other", 555), &status), 0u);
    EXPECT_EQ(status, 2);
    EXPECT_EQ(texts_stored(), 1u);
}

TEST_F(server_texts, posting_checks)
{
    const auto signed_by = [](std::string text, auto sign) {
        auto request = text_request(0, std::move(text));
        // Signs the request's copy, because the text parameter has already been moved from.
        request->signature = sign(request->text);
        return request;
    };
    const auto ed25519 = [this](std::string_view text) { return a.keys->get<ed25519_component>()->sign(text); };
    const auto dilithium = [this](std::string_view text) { return a.keys->get<dilithium_component>()->sign(text); };
    const struct
    {
        const char* name;
        // Requests are built by a callable inside the loop, so each row gets a fresh one after the
        // limits are set.
        std::function<std::shared_ptr<server_add_text_request>()> make;
        std::uint8_t status;
    } rows[] = {
        {"text of limit + 60", [] { return text_request(0, std::string(160, 't')); }, 0},
        {"text of limit + 61", [] { return text_request(0, std::string(161, 't')); }, 7},
        {"four attachments of three", [] { return text_request(4); }, 7},
        {"key material at its bound",
         [] {
             auto request = text_request(0);
             // Both fields sit at the bound together, which shows that it applies to each field
             // and not to their sum.
             request->cipher_key = request->cipher_text = std::string(max_key_material_bytes, 'k');
             return request;
         },
         0},
        {"a key one byte past it",
         [] {
             auto request = text_request(0);
             request->cipher_key = std::string(max_key_material_bytes + 1, 'k');
             return request;
         },
         7},
        {"a cipher text one byte past it",
         [] {
             auto request = text_request(0);
             request->cipher_key = "key";
             request->cipher_text = std::string(max_key_material_bytes + 1, 'k');
             return request;
         },
         7},
        {"Ed25519, 64 bytes", [&] { return signed_by("signed", ed25519); }, 0},
        {"Dilithium5, 4,595 bytes", [&] { return signed_by("signed", dilithium); }, 0},
        {"65 bytes", [&] { return signed_by("signed", [&](auto t) { return ed25519(t) + "x"; }); }, 12},
        {"a signature of another text",
         [&] {
             auto request = signed_by("signed", ed25519);
             // The signature keeps its valid length but covers "signed", so the mismatch with the
             // text alone brings status 12.
             request->text = "forged";
             return request;
         },
         12},
        {"a null mention",
         [] {
             auto request = text_request(0);
             // A valid mention comes first, so the null must be found beyond the first element.
             request->mentions = {std::make_shared<mention_data>(1, 1), nullptr};
             return request;
         },
         9},
    };
    // The rows depend on these numbers: with a limit of 100, 160 characters pass and 161 do not,
    // and four attachments exceed the allowed three.
    set_role_limits(100, 3, 0);
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Counted afresh for each row because accepted posts stay in the table; a refused one must
        // add nothing.
        const std::uint64_t before = texts_stored();
        std::uint8_t status = 255;
        const std::uint64_t id = post(a, row.make(), &status);
        EXPECT_EQ(status, row.status);
        EXPECT_EQ(texts_stored(), before + (row.status == 0 ? 1 : 0));
        EXPECT_EQ(id != 0, row.status == 0);
    }
}

TEST_F(server_texts, twenty_texts_page_as_sixteen_then_four_with_last_on_the_oldest)
{
    std::vector<std::uint64_t> ids;
    for (int i = 0; i < 20; ++i)
        ids.push_back(post(a, text_request(0, "t" + std::to_string(i))));
    server_get_texts_request request;
    request.id = 1;
    // Starts above every stored id, so the first page begins at the newest text.
    request.text_id = std::numeric_limits<std::int64_t>::max();
    const auto first = a.ask<server_get_texts_response>(request);
    ASSERT_TRUE(first);
    ASSERT_EQ(first->texts.size(), 16u);
    EXPECT_EQ(first->texts.front()->id, ids.back());
    for (const auto& text : first->texts)
        EXPECT_FALSE(text->bits.load() & text_data::bit_last);
    // The id given is exclusive: page one holds t19 down to t4, and asking from t4 yields t3 to t0
    // without repeating it.
    request.text_id = first->texts.back()->id;
    const auto second = a.ask<server_get_texts_response>(request);
    ASSERT_TRUE(second);
    ASSERT_EQ(second->texts.size(), 4u);
    EXPECT_EQ(second->texts.back()->id, ids.front());
    for (std::size_t i = 0; i < 4; ++i)
        EXPECT_EQ((second->texts[i]->bits.load() & text_data::bit_last) != 0, i == 3);
}

TEST_F(server_texts, another_users_text_is_refused)
{
    const std::uint64_t id = post(a, text_request(0));
    test::text_client b;
    connect(b);
    EXPECT_EQ(status_of<server_get_text_request>(b, id), 3);
    EXPECT_EQ(status_of<server_edit_text_request>(b, id), 3);
    EXPECT_EQ(status_of<server_remove_text_request>(b, id), 3);
    // Asked after the refused edit and removal, so it also shows that the owner can still read the
    // text.
    EXPECT_EQ(status_of<server_get_text_request>(a, id), 0);
    EXPECT_EQ(texts_stored(), 1u);
}

TEST_F(server_texts, an_edit_changes_the_text_and_its_mentions)
{
    const std::uint64_t id = post(a, text_request(0, "before"));
    server_edit_text_request edit;
    edit.id = 1;
    edit.text_id = id;
    // Each set call marks a field as part of the edit; the values are filled in separately below.
    edit.set_text(true);
    edit.set_mentions(true);
    edit.text = "after";
    edit.mentions = {std::make_shared<mention_data>(2, 1)};
    const auto answer = a.ask<server_edit_text_response>(edit);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, data_status::none);
    EXPECT_EQ(answer->text_id, id);
    sql_connection_proxy lease;
    EXPECT_EQ(select_string_by(lease.get(), "server_text", "text", {id, "id"}), "after");
    EXPECT_EQ(sql_count(lease.get(), "server_text_mention"), 1u);
}

TEST_F(server_texts, removal_keeps_a_file_another_row_names)
{
    const std::string shared = test::file_bytes(50, 'q');
    const std::string own = test::file_bytes(60, 'w');
    // The text is answered first, then the file header. Bytes are sent only if that answer has
    // some remaining, and a last answer to the text carries its id. Reading these out of order
    // would break the exchange.
    const auto post_with = [&](const std::string& content) {
        EXPECT_EQ(a.ask<server_add_text_response>(*text_request(1))->status, data_status::none);
        if (a.ask<server_add_text_file_response>(*test::file_header(content))->remaining != 0) {
            a.send(content);
            EXPECT_EQ(a.read_as<server_add_text_file_response>()->remaining, 0u);
        }
        return a.read_as<server_add_text_response>()->text_id;
    };
    const auto remove = [&](std::uint64_t id) {
        server_remove_text_request request;
        request.id = 1;
        request.text_id = id;
        return a.ask<server_remove_text_response>(request)->status;
    };
    // This id is dropped on purpose: the row stays behind as the second one naming the shared
    // file.
    post_with(shared);
    const std::uint64_t sharing = post_with(shared);
    const std::uint64_t alone = post_with(own);

    // Files go after the answer, in the removal's task on the server strand.
    const auto stored = [&](const std::string& content) {
        // Without the drain, the check could run before the deletion and find a file that is about
        // to go.
        drain_server_strand();
        return file_exists(path(obj_path(content)));
    };
    EXPECT_EQ(remove(alone), data_status::none);
    EXPECT_FALSE(stored(own));
    EXPECT_EQ(remove(sharing), data_status::none);
    EXPECT_TRUE(stored(shared)) << "another text still names it";

    // Removes the last row naming the shared file, so now the file must go as well.
    server_remove_texts_request all;
    all.id = 1;
    EXPECT_EQ(a.ask<server_remove_texts_response>(all)->status, data_status::none);
    EXPECT_EQ(texts_stored(), 0u);
    EXPECT_FALSE(stored(shared));
}

TEST_F(server_texts, notifies_reach_only_the_owners_devices)
{
    test::text_client b;
    connect(b);
    ASSERT_NE(post(a, text_request(0)), 0u);
    const auto heard = [](test::text_client& client) {
        const auto ring = client.ping();
        // An unanswered ping is treated as an empty list, so the poll below simply tries again.
        for (const auto& message : ring ? ring->messages : decltype(ring->messages){})
            if (std::dynamic_pointer_cast<server_add_text_notify>(message))
                return true;
        return false;
    };
    // Delivered by the fan-out after the answer.
    EXPECT_TRUE(eventually([&] { return heard(a); }));
    // Checked only once the other client has heard: before that, an empty ring might just mean
    // that the fan-out had not run yet.
    const auto other_ring = b.ping();
    ASSERT_TRUE(other_ring);
    for (const auto& message : other_ring->messages)
        EXPECT_FALSE(std::dynamic_pointer_cast<server_add_text_notify>(message));
}

} // namespace
} // namespace tav
