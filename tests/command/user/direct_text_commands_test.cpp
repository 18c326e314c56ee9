// Direct texts end to end: posting (the pair of copies, checks, repeats, quotes), reads,
// edits and removals, with the notifies each side's devices hear.
#include "direct_text_fixture.h"
#include "command/record_bounds.h"
#include "server/gateway_stand_in.h"

#include "crypto/dilithium_component.h"
#include "crypto/ed25519_component.h"
#include "crypto/ed25519_to_x25519.h"
#include "crypto/x25519_open.h"
#include "message/fcm_user_data.h"
#include "message/data_response.h"
#include "message/text_data.h"
#include "message/user/user_edit_text_request.h"
#include "message/user/user_fieldless_messages.h"
#include "message/user/user_get_text_response.h"
#include "message/user/user_get_texts_request.h"
#include "message/user/user_get_texts_response.h"
#include "server/gateway_component.h"

#include <algorithm>
#include <functional>

namespace tav::test {
namespace {

// Direct texts are driven through the connected clients of Bob, Cy and Ada, and the answered
// statuses are checked against the rows in user_text and related tables and against the notifies
// received. The helpers here build requests and list a user's copies. The fixture's post gives the
// id of the sender's copy, partner_of the copy linked to it, and news the next notifies of a
// client. Notifies are read in order, so a test takes off those of its setup before it checks
// later ones. A derived fixture adds the push gateway, so that pushes can be counted and opened.
class direct_texts : public direct_text_fixture
{
protected:
    // Works for request types that have id, user_id and text_id. For user_get_texts_request the
    // text_id is the anchor a page starts from, not a text to act on. To name the peer by hash
    // instead, a test sets user_id back to 0 and fills user_hash.
    template <class Request>
    std::shared_ptr<Request> about(const joined& user, std::uint64_t text_id)
    {
        auto request = std::make_shared<Request>();
        request->id = 1;
        request->user_id = user.id;
        request->text_id = text_id;
        return request;
    }

    // A missing answer fails the test here and also yields 255, a value no test expects, so the
    // caller's comparison cannot pass by accident.
    std::uint8_t status_of(text_client& client, const data& request)
    {
        const auto answer = client.ask<data_response>(request);
        EXPECT_TRUE(answer);
        return answer ? code(answer->status) : 255;
    }

    // The mask decides what the server takes from the request: 0x1 the mentions, 0x4 the text, 0x8
    // the urgent flag. The text is filled in whatever the mask, so a test can show that an
    // unmasked one is ignored.
    std::shared_ptr<user_edit_text_request> edit(const joined& user, std::uint64_t text_id, std::uint32_t mask,
                                                 std::string text = "changed")
    {
        auto request = about<user_edit_text_request>(user, text_id);
        request->mask = mask;
        request->text = std::move(text);
        return request;
    }

    // Flag 0x2 asks for the removal on both sides. It has effect only for a text the caller sent;
    // a received one goes from the caller's side alone.
    std::shared_ptr<user_remove_text_request> removal(const joined& user, std::uint64_t text_id, bool both)
    {
        auto request = about<user_remove_text_request>(user, text_id);
        request->set_flag(0x2, both);
        return request;
    }

    // The receiver's copy of a text reading `text` fails to be written after the sender's is
    // in, as a full disk would fail it: the change fails (2) and rolls back.
    static void fail_receiver_copy_of(const std::string& text)
    {
        // The sender's row has sent = 1 and passes, so the failure comes in the middle of the
        // change. The trigger stays in the database afterwards: later texts that read the same
        // fail too, others are stored. The text is put into the SQL as it is, so it must hold no
        // single quote.
        run_sql("CREATE TRIGGER fail_receiver_copy BEFORE INSERT ON user_text WHEN NEW.sent = 0 AND NEW.text = '" +
                text + "' BEGIN SELECT RAISE(ABORT, 'receiver copy refused'); END");
    }

    // The ids of a user's copies, oldest first.
    static std::vector<std::uint64_t> copies_of(const joined& owner)
    {
        // The query is declared after the lease and so is destroyed before it, while the
        // connection is still held. The order by id is what lets tests use an index into this list
        // as the position of a text in the conversation.
        std::vector<std::uint64_t> ids;
        sql_connection_proxy lease;
        const auto query = sql_create_query(lease.get());
        for (bool more = query->next_sql("SELECT id FROM user_text WHERE owner_id = " + id_text(owner.id) +
                                         " ORDER BY id");
             more; more = query->next())
            ids.push_back(query->column(0)->get_uint64());
        return ids;
    }
};

// The two rows mirror each other: each names its own owner first and the other user second, and
// each links to the other through partner_of.
TEST_F(direct_texts, a_text_is_stored_as_a_linked_pair_and_both_sides_hear_of_it)
{
    auto request = text_to(cy, "hi");
    request->mentions = {std::make_shared<mention_data>(0, cy.id)};
    const std::uint64_t mine = post(bob_client, request);
    ASSERT_NE(mine, 0u);
    const std::uint64_t theirs = partner_of(mine);
    ASSERT_NE(theirs, 0u);
    EXPECT_EQ(partner_of(theirs), mine);
    // One string checks four columns at once: the sent flag, the owner, the other user and the
    // nonce. Were Bob 2, Cy 3 and the timestamp 555, Bob's row would read 12/3/555 and Cy's
    // 03/2/555. The nonce is the request's timestamp in both rows, which is what a repeat is later
    // recognized by.
    EXPECT_EQ(one_value("SELECT sent || owner_id || '/' || user_id || '/' || nonce FROM user_text WHERE id = " +
                        id_text(mine)),
              "1" + id_text(bob.id) + "/" + id_text(cy.id) + "/" + id_text(request->timestamp));
    EXPECT_EQ(one_value("SELECT sent || owner_id || '/' || user_id || '/' || nonce FROM user_text WHERE id = " +
                        id_text(theirs)),
              "0" + id_text(cy.id) + "/" + id_text(bob.id) + "/" + id_text(request->timestamp));
    // One mention in the request gives two rows, one for each copy, so that either copy can later
    // lose its mentions or be removed without the other.
    EXPECT_EQ(count_of("user_text_mention", "text_id IN (" + id_text(mine) + "," + id_text(theirs) + ")"), 2u);
    // Posting also moves the sender's own read marker for this conversation up to the new copy.
    EXPECT_EQ(one_value("SELECT last_read_id FROM user_user_state WHERE owner_id = " + id_text(bob.id) +
                        " AND user_id = " + id_text(cy.id)),
              id_text(mine));
    // Each side hears the id of its own copy, since that is the one it may read. The two users in
    // the line stay sender and receiver on both sides.
    EXPECT_EQ(news(bob_client, 1), std::vector<std::string>{line(data_type::add_text, mine, bob, cy)});
    EXPECT_EQ(news(cy_client, 1), std::vector<std::string>{line(data_type::add_text, theirs, bob, cy)});
}

// Each row posts one request as Bob and states the status it must get. Accepted and refused forms
// stand side by side, so that a limit is tested on both of its sides.
TEST_F(direct_texts, posting_checks)
{
    const std::string stranger(64, 's');
    // The signature is made over request->text, the text as it will be sent, and not over the
    // parameter. The signing function is passed in, so that a row can also supply a signature of a
    // wrong length.
    const auto signed_by = [this](const std::string& text, std::function<std::string(std::string_view)> sign) {
        auto request = text_to(cy, text);
        request->signature = sign(request->text);
        return request;
    };
    // Both signers use the keys of Bob's client, the ones his account is known by, so the server
    // can verify the result. Appending one byte to a 64-byte Ed25519 signature gives a length that
    // fits neither scheme.
    const auto ed25519 = [this](std::string_view text) { return bob_client.keys->get<ed25519_component>()->sign(text); };
    const auto dilithium = [this](std::string_view text) {
        return bob_client.keys->get<dilithium_component>()->sign(text);
    };
    // Bob's copy of a text to Ada, and Cy's copy of one from Bob: neither may be quoted to Cy.
    const std::uint64_t to_ada = post(bob_client, text_to(ada, "for Ada"));
    // post returns Bob's copy, so partner_of is needed to get Cy's. Applied once more to this id,
    // it gives Bob's copy back, which is the one quote the last row may use.
    const std::uint64_t cy_copy = partner_of(post(bob_client, text_to(cy, "for Cy")));
    const auto quoting = [this](std::uint64_t quoted) {
        auto request = text_to(cy, "quoting");
        request->quoted_id = quoted;
        return request;
    };
    // The rows hold functions that build the request, so each one is made only when its turn comes
    // in the loop. Their captures by reference stay valid because the locals above live until the
    // end of the test.
    const struct
    {
        const char* name;
        std::function<std::shared_ptr<user_add_text_request>()> make;
        std::uint8_t status;
    } rows[] = {
        {"plain", [&] { return text_to(cy); }, 0},
        {"mentions only",
         [&] {
             // An empty text is accepted as long as the request carries something else, here a
             // mention of Cy.
             auto request = text_to(cy, "");
             request->mentions = {std::make_shared<mention_data>(0, cy.id)};
             return request;
         },
         0},
        {"Ed25519, 64 bytes", [&] { return signed_by("signed", ed25519); }, 0},
        {"Dilithium5, 4,595 bytes", [&] { return signed_by("signed", dilithium); }, 0},
        {"65 bytes", [&] { return signed_by("signed", [&](auto t) { return ed25519(t) + "x"; }); }, 12},
        {"65 bytes without a text",
         [&] {
             // With no text there is nothing to sign, yet the length of the signature is still
             // checked and gives the same 12. The mention keeps the request from being empty.
             auto request = signed_by("", [](auto) { return std::string(65, 'x'); });
             request->mentions = {std::make_shared<mention_data>(0, cy.id)};
             return request;
         },
         12},
        {"text of limit + 60", [&] { return text_to(cy, std::string(160, 't')); }, 0},
        {"text of limit + 61", [&] { return text_to(cy, std::string(161, 't')); }, 7},
        {"four attachments of three",
         [&] {
             // Only the announced number of attachments matters here: 4 is over the 3 that the
             // role below allows, so the request is refused before an attachment is sent.
             auto request = text_to(cy);
             request->files = 4;
             return request;
         },
         7},
        {"a null mention",
         [&] {
             auto request = text_to(cy);
             // The valid mention comes first, so the check has to go through the whole list to
             // find the null one.
             request->mentions = {std::make_shared<mention_data>(0, cy.id), nullptr};
             return request;
         },
         9},
        {"a hash of nobody",
         [&] {
             auto request = text_to(cy);
             // An id of 0 leaves the hash to name the receiver. This hash has the right length but
             // belongs to nobody, which gives 14.
             request->user_id = 0;
             request->user_hash = stranger;
             return request;
         },
         14},
        {"by hash", [&] {
             auto request = text_to(cy);
             request->user_id = 0;
             request->user_hash = cy.hash;
             return request;
         }, 0},
        {"to oneself", [&] { return text_to(bob); }, 8},
        {"to oneself by hash",
         [&] {
             auto request = text_to(bob);
             request->user_id = 0;
             request->user_hash = bob.hash;
             return request;
         },
         8},
        {"a quote of another conversation", [&] { return quoting(to_ada); }, 8},
        {"a quote of the peer's copy", [&] { return quoting(cy_copy); }, 8},
        {"a quote of one's own copy here", [&] { return quoting(partner_of(cy_copy)); }, 0},
    };
    // Sets the posting bit 0x4, a text limit of 100 and at most 3 attachments. The limit has a
    // margin of 60, so 160 characters pass and 161 are refused. It is set after the two preparing
    // posts and holds for the whole table.
    set_role(0x4, 100, 3, 0);
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const std::uint64_t before = count_of("user_text");
        // Starting from 255 means that a post that leaves the status untouched cannot pass for a
        // success.
        std::uint8_t status = 255;
        const std::uint64_t id = post(bob_client, row.make(), &status);
        EXPECT_EQ(status, row.status);
        // An accepted text adds exactly two rows, the sender's and the receiver's copy. A refused
        // one adds none, so a single leftover row would show here.
        EXPECT_EQ(count_of("user_text"), before + (row.status == 0 ? 2 : 0));
        EXPECT_EQ(id != 0, row.status == 0);
    }
    // The receiver's copy quotes its own partner of the quoted text.
    const std::uint64_t quoting_copy = std::stoull(one_value("SELECT MAX(id) FROM user_text WHERE owner_id = " +
                                                             id_text(cy.id) + " AND quoted_id IS NOT NULL"));
    // The last row is the one accepted quote, so Cy's newest copy with a quote belongs to it. Bob
    // quoted his own copy, and the server must have replaced that id with its partner, cy_copy,
    // since Cy can read only Cy's rows.
    EXPECT_EQ(one_value("SELECT quoted_id FROM user_text WHERE id = " + id_text(quoting_copy)), id_text(cy_copy));
}

// Both copies of a text to oneself would be the sender's under one nonce. Named by id or by
// hash, with attachments announced or not, it is refused with 8 in the first answer: no row is
// written, no attachment header is awaited, and the refusal lines keep within their bound.
TEST_F(direct_texts, a_text_to_oneself_is_refused_before_anything_is_stored_or_asked)
{
    // A text limit of 0 means no limit, and two attachments are allowed. So none of the rows
    // breaks another rule, and the refusal can come only from the receiver being the sender.
    set_role(0x4, 0, 2, 1000);
    const struct
    {
        const char* name;
        bool by_hash;
        std::uint32_t files;
    } rows[] = {
        {"by id", false, 0},
        {"by hash", true, 0},
        {"by id, announcing two attachments", false, 2},
        {"by hash, announcing one attachment", true, 1},
    };
    const std::uint64_t states = count_of("user_user_state");
    // Rounds up so that the refusals exceed the number of log lines allowed in a period. Were that
    // number 10, the 4 rows would give 10 / 4 + 1 = 3 rounds and 12 refusals.
    const std::size_t rounds = log_bounds::lines_per_period / std::size(rows) + 1;
    for (std::size_t round = 0; round < rounds; ++round) {
        for (const auto& row : rows) {
            SCOPED_TRACE(row.name);
            auto request = text_to(bob, "to me");
            if (row.by_hash) {
                request->user_id = 0;
                request->user_hash = bob.hash;
            }
            request->files = row.files;
            const auto answer = bob_client.ask<user_add_text_response>(*request);
            ASSERT_TRUE(answer);
            ASSERT_EQ(code(answer->status), code(data_status::invalid_object));
            EXPECT_EQ(answer->text_id, 0u);
            // If the server were waiting for an attachment header, it would not take the next
            // request as one. This is asserted and not just expected, because the following rows
            // use the same connection.
            ASSERT_TRUE(bob_client.reads_requests()) << "no attachment header is awaited";
        }
    }
    EXPECT_EQ(count_of("user_text"), 0u);
    EXPECT_EQ(count_of("user_text_file"), 0u);
    EXPECT_EQ(count_of("user_user_state"), states) << "the read marker did not move";
    // The bound is checked against the full number of refusals sent, so suppressed lines have to
    // be accounted for.
    expect_refusals_bounded("warning", "Invalid Object", "Bob", {{"user_add_text_command", rounds * std::size(rows)}});
    const std::string errors = log_text("error");
    // A UNIQUE error would mean that the request got as far as inserting the second copy and was
    // stopped only by the table's constraint.
    EXPECT_EQ(test::count_of(errors, "UNIQUE"), 0u) << errors;
}

TEST_F(direct_texts, the_role_bit_or_the_admin_flag_admits_and_an_admin_has_no_limit)
{
    // The role has a text limit but not the bit 0x4. Bob is refused with 3, while Ada, as an
    // admin, needs no bit and passes with 1,000 characters, far over the limit of 100 and its
    // margin.
    set_role(0, 100, 0, 0);
    std::uint8_t status = 255;
    EXPECT_EQ(post(bob_client, text_to(cy), &status), 0u);
    EXPECT_EQ(status, 3);
    EXPECT_NE(post(ada_client, text_to(cy, std::string(1'000, 'a')), &status), 0u);
    EXPECT_EQ(status, 0);
    // With the bit set and a limit of 0, an ordinary user is not limited either.
    set_role(0x4, 0, 0, 0);
    EXPECT_NE(post(bob_client, text_to(cy, std::string(10'000, 'b')), &status), 0u);
    EXPECT_EQ(status, 0);
    // A text id is answered at once, whatever the caller may do.
    set_role(0, 0, 0, 0);
    auto answered = text_to(cy);
    // A request that already has a text id gets that same id back with status 0. That happens
    // before the permission check, as Bob's role has no bits at this point, and nothing is looked
    // up or stored for it.
    answered->text_id = 5;
    EXPECT_EQ(post(bob_client, answered, &status), 5u);
    EXPECT_EQ(status, 0);
    // Two accepted texts, Ada's and Bob's, at two copies each. The refused post and the one
    // answered by its id added none.
    EXPECT_EQ(count_of("user_text"), 4u);
}

TEST_F(direct_texts, each_copy_is_ciphered_by_its_own_key)
{
    auto request = text_to(cy, "sealed");
    // These two fields belong to the sender's copy. The receiver's fields, user_cipher_key and
    // user_cipher_text, are left empty, so only one of the two copies is ciphered.
    request->cipher_key = "bob's key";
    request->cipher_text = "bob's wrap";
    const std::uint64_t mine = post(bob_client, request);
    ASSERT_NE(mine, 0u);
    // The column types tell the copies apart without deciphering them: a ciphered text is stored
    // as a blob next to its key, a plain one as text with a null key.
    const auto typed = [](std::uint64_t id) {
        return one_value("SELECT typeof(text) || '/' || typeof(cipher_key) FROM user_text WHERE id = " + id_text(id));
    };
    EXPECT_EQ(typed(mine), "blob/blob");
    EXPECT_EQ(typed(partner_of(mine)), "text/null");
}

TEST_F(direct_texts, the_same_post_answers_the_first_copy_and_stores_and_tells_nothing_more)
{
    // The timestamp is fixed at 555 so that the next posts can use it again. A repeat is a request
    // with the same sender, timestamp and text.
    const std::uint64_t first = post(bob_client, text_to(cy, "one", 555));
    ASSERT_NE(first, 0u);
    EXPECT_EQ(post(bob_client, text_to(cy, "one", 555)), first);
    // Another text under that timestamp is no repeat: refused, so that it is stamped anew.
    std::uint8_t status = 255;
    EXPECT_EQ(post(bob_client, text_to(cy, "other", 555), &status), 0u);
    EXPECT_EQ(status, 2);
    // Still the two copies of the first text: the repeat and the refused text added no row.
    EXPECT_EQ(count_of("user_text"), 2u);
    // A text to oneself is refused (8); one whose second copy fails to be written fails (2)
    // and rolls back: nobody hears of either.
    status = 255;
    EXPECT_EQ(post(bob_client, text_to(bob, "self"), &status), 0u);
    EXPECT_EQ(status, 8);
    fail_receiver_copy_of("fails");
    status = 255;
    EXPECT_EQ(post(bob_client, text_to(cy, "fails"), &status), 0u);
    EXPECT_EQ(status, 2);
    // The sender's copy was written before the trigger refused the receiver's. An unchanged count
    // shows that it was rolled back along with it.
    EXPECT_EQ(count_of("user_text"), 2u);
    // A later text shows that the repeat and the failure told nobody anything.
    const std::uint64_t later = post(bob_client, text_to(cy, "later"));
    EXPECT_EQ(news(bob_client, 2), (std::vector<std::string>{line(data_type::add_text, first, bob, cy),
                                                            line(data_type::add_text, later, bob, cy)}));
    EXPECT_EQ(news(cy_client, 2), (std::vector<std::string>{line(data_type::add_text, partner_of(first), bob, cy),
                                                           line(data_type::add_text, partner_of(later), bob, cy)}));
}

// A text re-sent after its answer was lost is known by its timestamp before anything that
// may have changed since is checked again: it gets its first copy, and nothing is stored.
TEST_F(direct_texts, a_repeat_is_known_before_what_changed_since)
{
    // Each change would make the same request fail if it were checked anew. One removes Bob's copy
    // of the quoted text. The other lowers the limit to 2, which with the margin of 60 allows 62
    // characters, while the text has 100. The lambda with ASSERT_EQ must return void, and a
    // failure there leaves only the lambda.
    const struct
    {
        const char* name;
        std::function<void(std::uint64_t quoted)> change;
    } rows[] = {
        {"its quote removed",
         [this](std::uint64_t quoted) { ASSERT_EQ(status_of(bob_client, *removal(cy, quoted, false)), 0); }},
        {"a lower limit", [this](std::uint64_t) { set_role(0x4, 2, 0, 0); }},
    };
    // Counted up for each row, to 9,001 and then 9,002. With one timestamp for both, the second
    // row's first post would already be taken for a repeat.
    std::uint64_t timestamp = 9'000;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Restores the limit of 100 that the row before may have lowered, so that the first post
        // of the long text is accepted.
        set_role(0x4, 100, 0, 0);
        const std::uint64_t quoted = post(bob_client, text_to(cy, "quoted"));
        ASSERT_NE(quoted, 0u);
        auto request = text_to(cy, std::string(100, 'q'), ++timestamp);
        request->quoted_id = quoted;
        const std::uint64_t first = post(bob_client, request);
        ASSERT_NE(first, 0u);
        row.change(quoted);
        // Counted after the change and not before it, since removing the quoted text itself takes
        // away a row.
        const std::uint64_t before = count_of("user_text");
        std::uint8_t status = 255;
        // The very same request object is posted again, with its old timestamp and its quote,
        // which may no longer exist.
        EXPECT_EQ(post(bob_client, request, &status), first);
        EXPECT_EQ(status, 0);
        EXPECT_EQ(count_of("user_text"), before);
    }
}

// A window of 16 large texts outgrows one frame: each page holds what fits, in its order, and
// the next page, from the last id received, goes on without a gap or a repeat. Both copies
// read alike: each carries key material at its bound.
TEST_F(direct_texts, pages_of_large_texts_fit_one_frame_and_continue)
{
    // Sixteen of these texts come to 1,440,000 characters before any key material. Having 24 of
    // them means that even a full window would not end the walk, so continuing is tested in any
    // case.
    constexpr int posted = 24;
    const std::string material(max_key_material_bytes, 'k');
    for (int i = 0; i < posted; ++i) {
        auto request = text_to(cy, std::string(90'000, static_cast<char>('a' + i % 26)));
        // The first two fields go to the sender's copy and the last two to the receiver's. Filling
        // all four makes both copies as large as they can be for this text, so both readers meet
        // the same page sizes.
        request->cipher_key = request->cipher_text = request->user_cipher_key = request->user_cipher_text = material;
        ASSERT_NE(post(bob_client, request), 0u);
    }
    // The two sides hold different ids for the same texts, so each reader walks its own list and
    // names the other user as the peer.
    for (const auto* side : {&bob, &cy}) {
        const joined& reader = *side;
        text_client& client = side == &bob ? bob_client : cy_client;
        const joined& peer = side == &bob ? cy : bob;
        SCOPED_TRACE(side == &bob ? "the sender's copies" : "the receiver's copies");
        const std::vector<std::uint64_t> all = copies_of(reader);
        ASSERT_EQ(all.size(), static_cast<std::size_t>(posted));
        // An anchor is not part of the page it starts. Going back therefore begins one past the
        // newest id, and going forward begins at 0, below every id.
        const struct
        {
            const char* name;
            std::uint8_t direction;
            std::uint64_t from;
            bool descending;
        } walks[] = {
            {"older, from past the newest", 1, all.back() + 1, true},
            {"newer, from 0", 2, 0, false},
        };
        for (const auto& walk : walks) {
            SCOPED_TRACE(walk.name);
            std::vector<std::uint64_t> seen;
            std::uint64_t anchor = walk.from;
            bool reached_end = false;
            // Each page must hold at least one text, so as many rounds as there are texts are
            // enough to finish. The bound keeps a server that never marks an end from looping the
            // test forever.
            for (int round = 0; round < posted && !reached_end; ++round) {
                auto request = about<user_get_texts_request>(peer, anchor);
                request->direction = walk.direction;
                const auto answer = client.ask<user_get_texts_response>(*request);
                ASSERT_TRUE(answer);
                ASSERT_EQ(answer->status, data_status::none);
                // Must stop the test, because seen.back() below needs an element and an empty page
                // would not move the anchor.
                ASSERT_FALSE(answer->texts.empty());
                EXPECT_LT(answer->texts.size(), 16u) << "a full window of these texts does not fit one frame";
                for (const auto& text : answer->texts) {
                    seen.push_back(text->id);
                    // The mark is on a text, not on the answer, so each text of the page has to be
                    // looked at.
                    reached_end = reached_end || (text->bits.load() & text_data::bit_last) != 0;
                }
                // The next request starts from the last id in the order of this walk: the smallest
                // one so far going back, the largest going forward.
                anchor = seen.back();
            }
            EXPECT_TRUE(reached_end);
            std::vector<std::uint64_t> expected = all;
            if (walk.descending)
                std::reverse(expected.begin(), expected.end());
            // Comparing the whole sequence finds a gap, a repeat and a wrong order alike.
            EXPECT_EQ(seen, expected);
        }
    }
}

// Each copy's key material is bounded, so that a copy with its quote always fits one answer:
// a field over the bound is refused with 7, as in every other area, stores nothing, and the
// connection reads requests again.
TEST_F(direct_texts, key_material_is_bounded)
{
    using field = std::string user_add_text_request::*;
    // Pointers to members let one loop set each of the four fields in turn, with the name kept for
    // the trace.
    const std::pair<const char*, field> fields[] = {
        {"cipher_key", &user_add_text_request::cipher_key},
        {"cipher_text", &user_add_text_request::cipher_text},
        {"user_cipher_key", &user_add_text_request::user_cipher_key},
        {"user_cipher_text", &user_add_text_request::user_cipher_text},
    };
    for (const auto& [name, member] : fields) {
        // The bound itself must be accepted and one byte more refused, which fixes the limit
        // exactly.
        for (const std::size_t size : {max_key_material_bytes, max_key_material_bytes + 1}) {
            SCOPED_TRACE(std::string(name) + ", " + std::to_string(size) + " bytes");
            // Each case has a connection of its own with Bob's keys. If the server closes one
            // because of an oversized field, the next case is not affected.
            text_client client;
            client.keys = bob_client.keys;
            client.connect(port);
            ASSERT_EQ(client.handshake(), 0);
            const auto stored = count_of("user_text");
            auto request = text_to(cy);
            // Both copies get a key first, so each is a ciphered one, and then the field under
            // test is overwritten. Without this, a row for a cipher text would send it with no
            // key.
            request->cipher_key = request->user_cipher_key = "k";
            (*request).*member = std::string(size, 'm');
            // A connection closed on the request reads as status 255.
            std::uint8_t status = 255;
            std::uint64_t id = 0;
            // Asking on a closed connection may throw. Catching it turns the case into an ordinary
            // wrong status, and the remaining sizes and fields still run.
            try {
                id = post(client, request, &status);
            } catch (const std::exception&) {
                status = 255;
            }
            if (size <= max_key_material_bytes) {
                EXPECT_EQ(status, 0);
                EXPECT_NE(id, 0u);
                EXPECT_EQ(count_of("user_text"), stored + 2);
            } else {
                EXPECT_EQ(status, 7);
                EXPECT_EQ(id, 0u);
                EXPECT_EQ(count_of("user_text"), stored);
                // Reading on makes sense only if the refusal was answered. After a close the
                // status check has already failed, and asking again could only throw.
                if (status == 7)
                    EXPECT_TRUE(client.reads_requests());
            }
        }
    }
}

TEST_F(direct_texts, a_conversation_of_forty_pages_by_direction)
{
    // The two users take turns, so the pages have to mix sent and received texts in one order. Bob
    // owns one copy of each text, 40 in all.
    for (int i = 0; i < 40; ++i) {
        if (i % 2 == 0)
            post(bob_client, text_to(cy, "b" + std::to_string(i)));
        else
            post(cy_client, text_to(bob, "c" + std::to_string(i)));
    }
    // Position i in this list is the text posted in round i, which lets the table below name texts
    // by index.
    const std::vector<std::uint64_t> ids = copies_of(bob);
    ASSERT_EQ(ids.size(), 40u);
    // Turns a page into strings, each an id with " last" added if the text is marked. A failed
    // comparison then shows the ids, the order and the marks together.
    const auto page = [&](std::uint8_t direction, std::uint64_t anchor) {
        auto request = about<user_get_texts_request>(cy, anchor);
        request->direction = direction;
        const auto answer = bob_client.ask<user_get_texts_response>(*request);
        std::vector<std::string> shown;
        if (answer)
            for (const auto& text : answer->texts)
                shown.push_back(id_text(text->id) + ((text->bits.load() & text_data::bit_last) ? " last" : ""));
        return shown;
    };
    // Both ends are included, and the direction follows from which is larger: expected(39, 24)
    // counts down over 16 texts. The index is signed so that a step of -1 can be added to it, and
    // the loop ends by comparing with the last position, so it never goes below 0.
    const auto expected = [&](std::size_t from, std::size_t to, std::initializer_list<std::size_t> last = {}) {
        std::vector<std::string> shown;
        const int step = from <= to ? 1 : -1;
        for (auto i = static_cast<std::ptrdiff_t>(from);; i += step) {
            const auto at = static_cast<std::size_t>(i);
            const bool marked = std::find(last.begin(), last.end(), at) != last.end();
            shown.push_back(id_text(ids[at]) + (marked ? " last" : ""));
            if (at == to)
                break;
        }
        return shown;
    };
    // An anchor need not be the id of a text. This one lies above all of them, so reading back
    // from it starts at the newest.
    const std::uint64_t past = ids.back() + 1'000;
    // Directions 1 and 2 give up to 16 texts and leave the anchor out. Direction 3 gives up to 16
    // on each side and the anchor too: around index 20 that is 4 to 36, or 33 texts. The mark is
    // on the end the page reaches in its own direction, so the page from 0 does not mark the
    // oldest text. Other directions give no texts.
    const struct
    {
        const char* name;
        std::uint8_t direction;
        std::uint64_t anchor;
        std::vector<std::string> shown;
    } rows[] = {
        {"older than all: the newest 16, newest first", 1, past, expected(39, 24)},
        {"older reaching the oldest", 1, ids[16], expected(15, 0, {0})},
        {"older than the oldest", 1, ids[0], {}},
        {"newer from 0", 2, 0, expected(0, 15)},
        {"newer reaching the newest", 2, ids[30], expected(31, 39, {39})},
        {"newer than the newest", 2, ids[39], {}},
        {"around the middle", 3, ids[20], expected(4, 36)},
        {"around the oldest", 3, ids[0], expected(0, 16, {0})},
        {"around the newest", 3, ids[39], expected(23, 39, {39})},
        {"direction 0", 0, ids[20], {}},
        {"direction 4", 4, ids[20], {}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(page(row.direction, row.anchor), row.shown);
    }
}

TEST_F(direct_texts, a_single_read_shows_only_the_callers_own_copies)
{
    // The quoted text has a mention, so that the reads below can show that a quote comes with the
    // mentions of the text it quotes.
    auto quoted = text_to(cy, "first");
    quoted->mentions = {std::make_shared<mention_data>(3, ada.id)};
    const std::uint64_t first = post(bob_client, quoted);
    auto reply = text_to(cy, "second");
    reply->quoted_id = first;
    const std::uint64_t second = post(bob_client, reply);
    const std::uint64_t to_ada = post(bob_client, text_to(ada, "elsewhere"));

    const auto read = [&](text_client& client, const joined& peer, std::uint64_t id) {
        return client.ask<user_get_text_response>(*about<user_get_text_request>(peer, id));
    };
    // Bob sent the text, so his copy has the owner bit, and its quote names his own copy of the
    // first text.
    const auto mine = read(bob_client, cy, second);
    ASSERT_TRUE(mine && mine->text);
    EXPECT_TRUE(mine->text->bits.load() & text_data::bit_owner);
    ASSERT_TRUE(mine->text->quoted);
    EXPECT_EQ(mine->text->quoted->id, first);
    // The same text read by Cy goes by the partner's id. The owner bit is off, and the quote has
    // become Cy's copy, since Bob's id would be of no use to Cy.
    const auto theirs = read(cy_client, bob, partner_of(second));
    ASSERT_TRUE(theirs && theirs->text && theirs->text->quoted);
    EXPECT_FALSE(theirs->text->bits.load() & text_data::bit_owner);
    EXPECT_EQ(theirs->text->quoted->id, partner_of(first));
    EXPECT_EQ(theirs->text->quoted->mentions.size(), 1u);

    // The text is Bob's own but belongs to the conversation with Ada. The answer is a normal one
    // with no text in it, unlike the next case, where the id is a copy owned by someone else and
    // gives 3.
    const auto other = read(bob_client, cy, to_ada);
    ASSERT_TRUE(other);
    EXPECT_EQ(other->status, data_status::none);
    EXPECT_FALSE(other->text);
    EXPECT_EQ(status_of(bob_client, *about<user_get_text_request>(cy, partner_of(second))), 3);
    auto by_stranger = about<user_get_texts_request>(cy, 0);
    // With the id at 0 the peer is looked up by the hash, and an unknown one is refused with 14
    // before any page is read.
    by_stranger->user_id = 0;
    by_stranger->user_hash = std::string(64, 's');
    EXPECT_EQ(status_of(bob_client, *by_stranger), 14);

    // A quote that names another user's copy (stored before the posting check) shows nothing.
    run_sql("UPDATE user_text SET quoted_id = " + id_text(partner_of(first)) + " WHERE id = " + id_text(second));
    // The text itself is still shown. Only the quote is left out, because the owner of a quoted
    // copy is checked again on reading.
    const auto forged = read(bob_client, cy, second);
    ASSERT_TRUE(forged && forged->text);
    EXPECT_FALSE(forged->text->quoted);
}

TEST_F(direct_texts, edit_refusals_come_in_order)
{
    const std::uint64_t sent = post(bob_client, text_to(cy, "mine"));
    // Cy posted this text, so post returns Cy's copy and partner_of gives the one Bob received.
    // Bob owns it but did not write it.
    const std::uint64_t received = partner_of(post(cy_client, text_to(bob, "theirs")));
    const std::uint64_t elsewhere = post(bob_client, text_to(ada, "elsewhere"));
    const std::string bad_signature(65, 'x');
    // Each row breaks its own check and every later one: the earliest wins.
    const struct
    {
        const char* name;
        std::uint64_t text_id;
        std::uint64_t permissions;
        std::size_t text_bytes;
        std::string signature;
        std::string hash;
        std::uint8_t status;
    } rows[] = {
        {"the peer's copy", partner_of(sent), 0, 200, bad_signature, std::string(64, 's'), 3},
        {"no permission", received, 0, 200, bad_signature, std::string(64, 's'), 3},
        {"too long", received, 0x4, 200, bad_signature, std::string(64, 's'), 7},
        {"bad signature", received, 0x4, 10, bad_signature, std::string(64, 's'), 12},
        {"a hash of nobody", elsewhere, 0x4, 10, "", std::string(64, 's'), 14},
        {"another conversation", elsewhere, 0x4, 10, "", cy.hash, 8},
        {"a received text", received, 0x4, 10, "", cy.hash, 9},
        {"a sent text", sent, 0x4, 10, "", cy.hash, 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Set again for each row, since the permission is one of the things that change from row
        // to row.
        set_role(row.permissions, 100, 0, 0);
        auto request = edit(cy, row.text_id, 0x4, std::string(row.text_bytes, 'e'));
        // The receiver is named by hash, so that an unknown one can be among the faults of the
        // earlier rows.
        request->user_id = 0;
        request->user_hash = row.hash;
        request->signature = row.signature;
        EXPECT_EQ(status_of(bob_client, *request), row.status);
    }
    // Only the last row may change anything, and it changes both copies of one text, which makes
    // two rows. A refused edit that still wrote something would raise this.
    EXPECT_EQ(one_value("SELECT COUNT(*) FROM user_text WHERE modified IS NOT NULL"), "2");
}

TEST_F(direct_texts, an_edit_changes_both_copies_as_the_mask_says)
{
    auto original = text_to(cy, "original");
    // The signature covers the text "original", so it cannot stay valid once the text changes.
    original->signature = bob_client.keys->get<ed25519_component>()->sign("original");
    original->mentions = {std::make_shared<mention_data>(0, ada.id)};
    const std::uint64_t mine = post(bob_client, original);
    const std::uint64_t theirs = partner_of(mine);
    // Takes off the notifies of the post itself, so that each round below reads only those of its
    // own edit.
    news(bob_client, 1);
    news(cy_client, 1);
    // Gives the value in Bob's and Cy's copy as one string. The argument may be an expression as
    // well as a column, as in the check of modified, and IFNULL keeps a null value from making the
    // result null.
    const auto copies = [&](const std::string& column) {
        return one_value("SELECT IFNULL(" + column + ", 'NULL') FROM user_text WHERE id = " + id_text(mine)) + "|" +
               one_value("SELECT IFNULL(" + column + ", 'NULL') FROM user_text WHERE id = " + id_text(theirs));
    };
    const auto mentions = [&] {
        return id_text(count_of("user_text_mention", "text_id = " + id_text(mine))) + "|" +
               id_text(count_of("user_text_mention", "text_id = " + id_text(theirs)));
    };
    // The rows build on each other: each one expects what the earlier ones left, except for what
    // its mask names. So "second" is still expected after the edits of the flag and the mentions.
    const struct
    {
        const char* name;
        std::uint32_t mask;
        std::string text;
        bool urgent;
        std::string texts;
        std::string urgency;
        std::string mention_rows;
    } rows[] = {
        {"only the spare bit: modified only", 0x2, "ignored", false, "original|original", "0|0", "1|1"},
        {"a new text", 0x4, "second", false, "second|second", "0|0", "1|1"},
        {"urgent", 0x8, "ignored", true, "second|second", "1|1", "1|1"},
        {"no mentions", 0x1, "ignored", false, "second|second", "1|1", "0|0"},
        {"an empty text clears it", 0x4, "", false, "NULL|NULL", "1|1", "0|0"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // The last edit's time is cleared, so a value found after this edit must have been written
        // by it.
        run_sql("UPDATE user_text SET modified = NULL");
        auto request = edit(cy, mine, row.mask, row.text);
        // The flag is read only under mask bit 0x8. The row for the mentions sends it as off
        // without that bit, and both copies stay urgent.
        request->set_flag(0x2, row.urgent);
        // An edit carries a text or a mention list; this one's is read only under mask bit 0.
        if (row.text.empty())
            request->mentions = {std::make_shared<mention_data>(0, ada.id)};
        ASSERT_EQ(status_of(bob_client, *request), 0);
        EXPECT_EQ(copies("text"), row.texts);
        EXPECT_EQ(copies("urgent"), row.urgency);
        EXPECT_EQ(mentions(), row.mention_rows);
        EXPECT_EQ(copies("modified IS NOT NULL"), "1|1");
        EXPECT_EQ(news(bob_client, 1), std::vector<std::string>{line(data_type::edit_text, mine, bob, cy)});
        EXPECT_EQ(news(cy_client, 1), std::vector<std::string>{line(data_type::edit_text, theirs, bob, cy)});
    }
    // The edits brought no signature of their own, and the first one no longer fits the text, so
    // neither copy may keep it.
    EXPECT_EQ(copies("signature"), "NULL|NULL");

    // Once Cy removed its copy, only Bob's changes and only Bob hears of it.
    ASSERT_EQ(status_of(cy_client, *removal(bob, theirs, false)), 0);
    // Takes off Cy's notify of its own removal, so that the next one it gets can be checked at the
    // end.
    news(cy_client, 1);
    ASSERT_EQ(status_of(bob_client, *edit(cy, mine, 0x4, "alone")), 0);
    EXPECT_EQ(one_value("SELECT text FROM user_text WHERE id = " + id_text(mine)), "alone");
    EXPECT_EQ(news(bob_client, 1), std::vector<std::string>{line(data_type::edit_text, mine, bob, cy)});
    // Cy's next notify is the one of a later text: the edit told it nothing.
    const std::uint64_t later = post(bob_client, text_to(cy, "later"));
    EXPECT_EQ(news(cy_client, 1), std::vector<std::string>{line(data_type::add_text, partner_of(later), bob, cy)});
}

TEST_F(direct_texts, removing_one_text_on_one_or_both_sides)
{
    const std::uint64_t sent = post(bob_client, text_to(cy, "from Bob"));
    const std::uint64_t received = partner_of(post(cy_client, text_to(bob, "from Cy")));
    // The partners are looked up before anything is removed, because a removal clears the link on
    // the copy that stays.
    const std::uint64_t received_sender_copy = partner_of(received);
    const std::uint64_t sent_partner = partner_of(sent);
    auto quoting = text_to(cy, "quoting");
    quoting->quoted_id = sent;
    const std::uint64_t quoting_id = post(bob_client, quoting);
    news(bob_client, 3);
    news(cy_client, 3);

    // Bob owns the text, but Ada is not the other side of it, which gives 8. In the next case Cy
    // names a copy that Bob owns and gets 3, though Cy has a partner of that text.
    EXPECT_EQ(status_of(bob_client, *removal(ada, sent, true)), 8);
    EXPECT_EQ(status_of(cy_client, *removal(bob, sent, true)), 3);

    // A received text goes only on the remover's side, both-sides flag or not.
    ASSERT_EQ(status_of(bob_client, *removal(cy, received, true)), 0);
    EXPECT_EQ(count_of("user_text", "id = " + id_text(received)), 0u);
    // The sender's copy stays, with its text_id set to null. That column is the link to the
    // partner, which no longer exists.
    EXPECT_EQ(one_value("SELECT IFNULL(text_id, 'NULL') FROM user_text WHERE id = " + id_text(received_sender_copy)),
              "NULL");
    // The line names the user who removes first and the other one second, even though Cy wrote
    // this text.
    EXPECT_EQ(news(bob_client, 1), std::vector<std::string>{line(data_type::remove_text, received, bob, cy)});

    // A sent text goes on both sides; the texts quoting it lose their quote.
    ASSERT_EQ(status_of(bob_client, *removal(cy, sent, true)), 0);
    EXPECT_EQ(count_of("user_text", "id IN (" + id_text(sent) + "," + id_text(sent_partner) + ")"), 0u);
    // The quoting text itself remains. Its quoted id is cleared and quote_removed set, so a reader
    // can tell a lost quote from a text that never had one. This holds for Cy's copy too, which
    // quoted the partner.
    EXPECT_EQ(one_value("SELECT quote_removed || IFNULL(quoted_id, 'NULL') FROM user_text WHERE id = " +
                        id_text(quoting_id)),
              "1NULL");
    EXPECT_EQ(one_value("SELECT quote_removed || IFNULL(quoted_id, 'NULL') FROM user_text WHERE id = " +
                        id_text(partner_of(quoting_id))),
              "1NULL");
    EXPECT_EQ(news(bob_client, 1), std::vector<std::string>{line(data_type::remove_text, sent, bob, cy)});
    // This is Cy's next notify after those of the setup, so the earlier removal on Bob's side
    // alone told Cy nothing.
    EXPECT_EQ(news(cy_client, 1), std::vector<std::string>{line(data_type::remove_text, sent_partner, bob, cy)});
}

TEST_F(direct_texts, removing_a_conversation_on_one_or_both_sides)
{
    for (int i = 0; i < 3; ++i) {
        post(bob_client, text_to(cy, "b"));
        post(cy_client, text_to(bob, "c"));
    }
    // A text in another conversation of Bob's, to show at the end that a removal is limited to the
    // one it names.
    post(bob_client, text_to(ada, "kept"));
    news(cy_client, 6);
    const auto conversation = [](const joined& owner, const joined& user) {
        return count_of("user_text", "owner_id = " + id_text(owner.id) + " AND user_id = " + id_text(user.id));
    };
    // Without flag 0x2 only the caller's own copies go: Cy's six are removed and Bob's six stay.
    auto one_side = std::make_shared<user_remove_texts_request>();
    one_side->id = 1;
    one_side->user_id = bob.id;
    ASSERT_EQ(status_of(cy_client, *one_side), 0);
    EXPECT_EQ(conversation(cy, bob), 0u);
    EXPECT_EQ(conversation(bob, cy), 6u);
    // The id is 0 because the whole conversation is meant and not a single text.
    EXPECT_EQ(news(cy_client, 1), std::vector<std::string>{line(data_type::remove_texts, 0, cy, bob)});

    // Cy holds nothing any more: both sides asked by Cy remove nothing on either.
    one_side->set_flag(0x2, true);
    ASSERT_EQ(status_of(cy_client, *one_side), 0);
    EXPECT_EQ(conversation(bob, cy), 6u);

    // A new text gives Cy a copy again; both sides asked by Bob take Bob's and Cy's.
    post(bob_client, text_to(cy, "again"));
    // Takes off the notify of the new text. Had the empty removal before been told to Cy, this
    // would take that one instead, and the check at the end would find the new text.
    news(cy_client, 1);
    auto both = std::make_shared<user_remove_texts_request>();
    both->id = 1;
    // Only the hash names the other user here, so this form is covered for removals as well.
    both->user_hash = cy.hash;
    both->set_flag(0x2, true);
    ASSERT_EQ(status_of(bob_client, *both), 0);
    // Bob still had the six old texts and the new one, Cy only the new one. Both sides are empty
    // now, although six of Bob's copies had no partner left.
    EXPECT_EQ(conversation(bob, cy), 0u);
    EXPECT_EQ(conversation(cy, bob), 0u);
    EXPECT_EQ(conversation(bob, ada), 1u);
    EXPECT_EQ(news(cy_client, 1), std::vector<std::string>{line(data_type::remove_texts, 0, bob, cy)});
}

// The receiver's push, through the gateway to a stand-in: once per stored text, never for a
// repeat, a refusal or a failed change.
class direct_text_push : public direct_texts
{
protected:
    void SetUp() override
    {
        direct_texts::SetUp();
        const auto gateway = owner->get<gateway_component>();
        gateway->set_flags(gateway_component::enabled_flag);
        gateway->host = "127.0.0.1";
        gateway->port = stand_in.port();
        gateway->init();
        gateway->start();
        run_sql("INSERT INTO fcm_token(user_id, platform, token, created, modified) VALUES (" + id_text(cy.id) +
                ", 1, 'cy', 1, 1)");
    }

    // Outlives the server, which stops the gateway in TearDown.
    gateway_stand_in stand_in{[](const auto& request) { return gateway_stand_in::reply(request); }};
};

TEST_F(direct_text_push, each_stored_text_is_pushed_once)
{
    // The first post stores the text and must give one push. The second is its repeat, which is
    // answered with an id but must not be pushed again.
    ASSERT_NE(post(bob_client, text_to(cy, "one", 777)), 0u);
    EXPECT_NE(post(bob_client, text_to(cy, "one", 777)), 0u);
    // The status is not reset between the posts below. Each expects a different value from the one
    // before it, 2, 12, 8 and 2, so one left over from an earlier post would be noticed.
    std::uint8_t status = 255;
    post(bob_client, text_to(cy, "another one", 777), &status);
    EXPECT_EQ(status, 2);
    auto refused = text_to(cy, "unsigned");
    refused->signature = std::string(65, 'x');
    post(bob_client, refused, &status);
    EXPECT_EQ(status, 12);
    post(bob_client, text_to(bob, "self"), &status);
    EXPECT_EQ(status, 8);
    fail_receiver_copy_of("fails");
    post(bob_client, text_to(cy, "fails"), &status);
    EXPECT_EQ(status, 2);
    ASSERT_NE(post(bob_client, text_to(cy, "two")), 0u);
    // The push is sent apart from the answer to the post, so the test waits for it instead of
    // counting at once.
    ASSERT_TRUE(eventually([&] { return stand_in.request_count() >= 2; }));
    // A third text, pushed after the others were handed over, shows no stray push between.
    ASSERT_NE(post(bob_client, text_to(cy, "three")), 0u);
    ASSERT_TRUE(eventually([&] { return stand_in.request_count() >= 3; }));
    // The wait above ends at three or more, so the exact number is checked separately. Three texts
    // were stored: "one", "two" and "three".
    EXPECT_EQ(stand_in.request_count(), 3u);
    for (const auto& request : stand_in.requests())
        EXPECT_EQ(request->token, "cy");
}

// The receiver's reads know only the receiver's copy: the push names that one.
TEST_F(direct_text_push, the_push_names_the_receivers_own_copy)
{
    const std::uint64_t mine = post(bob_client, text_to(cy, "hello"));
    ASSERT_NE(mine, 0u);
    // Waiting for the request also makes sure that front() below has an element to return.
    ASSERT_TRUE(eventually([&] { return stand_in.request_count() == 1; }));
    // The payload is sealed for the receiver, so only Cy's key opens it. It is sealed to an X25519
    // key, which is why the Ed25519 private key is converted first.
    const auto keys = cy_client.keys->get<ed25519_component>();
    const fcm_user_data record(
        open_sealed(ed25519_to_x25519_private_key(keys->private_key()), stand_in.requests().front()->payload));
    EXPECT_EQ(record.text_id, partner_of(mine));
    EXPECT_NE(record.text_id, mine);
    // The record names the sender as the user, which together with the text id is what Cy needs to
    // read the text.
    EXPECT_EQ(record.user_id, bob.id);
}

} // namespace
} // namespace tav::test
