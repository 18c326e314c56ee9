// Quantum texts end to end: posting (repeats, limits, signatures, mentions, quotes), pages,
// editing by the author, removal, and the members' notifies.
#include "quantum_fixture.h"

#include "crypto/dilithium_component.h"
#include "crypto/ed25519_component.h"
#include "message/mention_data.h"
#include "message/quantum/quantum_edit_text_request.h"
#include "message/quantum/quantum_fieldless_messages.h"
#include "message/quantum/quantum_get_text_response.h"
#include "message/quantum/quantum_get_texts_request.h"
#include "message/quantum/quantum_get_texts_response.h"
#include "message/text_data.h"

#include <functional>

namespace tav {
namespace {

using test::eventually;
using test::in_quantum;
using test::quantum_text;

// Each test works through two layers: post() and the ask-based helpers here check what a client is
// answered, while count() reads the tables directly to check what was kept. A test needs both,
// because a request can be answered with 0 and still change nothing.
class quantum_texts : public test::quantum_fixture
{
protected:
    // Counts over every quantum, so a text posted elsewhere during setup is included; tests
    // compare against a count taken before, or know every text they posted.
    std::uint64_t texts_stored() { return count("SELECT COUNT(*) FROM quantum_text"); }

    // Asks as client a, in quantum 1, and returns the ids in the order they were answered, so
    // callers check the order too. Ids flagged with bit_last are appended to `last`, which is not
    // cleared first: pass a fresh vector for each page.
    std::vector<std::uint64_t> page(std::uint8_t direction, std::uint64_t from, std::vector<std::uint64_t>* last)
    {
        auto request = in_quantum<quantum_get_texts_request>(1);
        request->direction = direction;
        request->text_id = from;
        const auto answer = a.ask<quantum_get_texts_response>(*request);
        std::vector<std::uint64_t> ids;
        EXPECT_TRUE(answer && answer->status == data_status::none);
        // Without an answer the loop runs over an empty list, so the failed expectation above is
        // reported and nothing null is read.
        for (const auto& text : answer ? answer->texts : decltype(answer->texts){}) {
            ids.push_back(text->id);
            if (text->bits.load() & text_data::bit_last)
                last->push_back(text->id);
        }
        return ids;
    }

    // Returns null when no answer came. A bad status is recorded as a failure but does not stop
    // the test, so the caller still gets whatever text the answer holds.
    std::shared_ptr<text_data> read_text(test::text_client& client, std::uint64_t quantum_id, std::uint64_t id)
    {
        auto request = in_quantum<quantum_get_text_request>(quantum_id);
        request->text_id = id;
        const auto answer = client.ask<quantum_get_text_response>(*request);
        EXPECT_TRUE(answer && answer->status == data_status::none);
        return answer ? answer->text : nullptr;
    }
};

// Both ends are included, and the order of the arguments gives the direction: range(19, 4) is the
// 16 ids 19, 18, down to 4. Counting down needs `to` to be at least 1, since an unsigned id is
// never below 0.
std::vector<std::uint64_t> range(std::uint64_t from, std::uint64_t to)
{
    std::vector<std::uint64_t> ids;
    if (from <= to)
        for (std::uint64_t id = from; id <= to; ++id)
            ids.push_back(id);
    else
        for (std::uint64_t id = from; id >= to; --id)
            ids.push_back(id);
    return ids;
}

TEST_F(quantum_texts, twenty_texts_page_by_sixteen_with_last_on_the_ends)
{
    // The rows below name texts by id, so the posts must get exactly the ids 1 to 20.
    for (int i = 0; i < 20; ++i)
        ASSERT_EQ(post(a, quantum_text(1, "t" + std::to_string(i))), static_cast<std::uint64_t>(i + 1));
    // A direction gives at most 16 texts without the starting one: older from 20 stops at 4, and 3
    // to 1 remain, so nothing is marked last. Direction 3 takes both sides and the start itself: 1
    // to 4, 5, and 6 to 20 make all 20 texts, more than 16, in ascending order with both ends
    // marked. An unknown direction is answered with status none and an empty page.
    const struct
    {
        const char* name;
        std::uint8_t direction;
        std::uint64_t from;
        std::vector<std::uint64_t> ids;
        std::vector<std::uint64_t> last;
    } rows[] = {
        {"older from 20", 1, 20, range(19, 4), {}},
        {"newer from 10", 2, 10, range(11, 20), {20}},
        {"both from 5", 3, 5, range(1, 20), {1, 20}},
        {"newer from 0", 2, 0, range(1, 16), {}},
        {"older from 0", 1, 0, {}, {}},
        {"direction 4", 4, 10, {}, {}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<std::uint64_t> last;
        EXPECT_EQ(page(row.direction, row.from, &last), row.ids);
        EXPECT_EQ(last, row.last);
    }
}

TEST_F(quantum_texts, posting_checks)
{
    // The id must be a stored one, so that the refusal with 8 in the last row comes from the
    // text's quantum and not from a missing text.
    const std::uint64_t other_quantum_text = post(b, quantum_text(2, "elsewhere"));
    ASSERT_NE(other_quantum_text, 0u);
    // Signs request->text and not the parameter, which has been moved from by then.
    const auto signed_by = [](std::string text, auto sign) {
        auto request = quantum_text(1, std::move(text));
        request->signature = sign(request->text);
        return request;
    };
    // The keys are those of client a, who also posts every row, so these signatures match the
    // sender.
    const auto ed25519 = [this](std::string_view text) { return a.keys->get<ed25519_component>()->sign(text); };
    const auto dilithium = [this](std::string_view text) { return a.keys->get<dilithium_component>()->sign(text); };
    const struct
    {
        const char* name;
        // Requests are built when their row runs, not when the table is.
        std::function<std::shared_ptr<quantum_add_text_request>()> make;
        std::uint8_t status;
    } rows[] = {
        {"limit 100: 128 bytes", [] { return quantum_text(1, std::string(128, 't')); }, 0},
        {"limit 100: 129 bytes", [] { return quantum_text(1, std::string(129, 't')); }, 7},
        {"three attachments of two", [] { return quantum_text(1, "x", 3); }, 7},
        {"no signature", [] { return quantum_text(1, "plain"); }, 0},
        {"a 10-byte signature",
         [] {
             auto request = quantum_text(1, "signed");
             request->signature = std::string(10, 's');
             return request;
         },
         12},
        {"Ed25519, 64 bytes", [&] { return signed_by("signed", ed25519); }, 0},
        {"Dilithium5, 4,595 bytes", [&] { return signed_by("signed", dilithium); }, 0},
        {"a signature of another text",
         [&] {
             // The signature keeps its valid length and key, so only the check against the text
             // itself can refuse it.
             auto request = signed_by("signed", ed25519);
             request->text = "forged";
             return request;
         },
         12},
        {"a null mention",
         [] {
             // The null comes second, after a filled mention, so looking at the first entry alone
             // would miss it.
             auto request = quantum_text(1);
             request->mentions = {std::make_shared<mention_data>(1, 1), nullptr};
             return request;
         },
         9},
        {"a quote from another quantum",
         [&] {
             auto request = quantum_text(1);
             request->quoted_id = other_quantum_text;
             return request;
         },
         8},
    };
    // Sets the limits the first three rows rely on: 100 for the text and 2 attachments.
    set_role(100, 2, 0);
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const std::uint64_t before = texts_stored();
        // No row expects 255, so a status that is never filled in fails the comparison.
        std::uint8_t status = 255;
        const std::uint64_t id = post(a, row.make(), &status);
        EXPECT_EQ(status, row.status);
        EXPECT_EQ(texts_stored(), before + (row.status == 0 ? 1 : 0));
        EXPECT_EQ(id != 0, row.status == 0);
        // A refusal must not cost the connection: the next row posts over the same one.
        EXPECT_TRUE(a.reads_requests());
    }
}

TEST_F(quantum_texts, the_same_post_answers_the_first_id_and_another_is_refused)
{
    auto first = quantum_text(1, "one");
    const std::uint64_t id = post(a, first);
    ASSERT_NE(id, 0u);
    EXPECT_EQ(post(a, first), id);
    auto other = quantum_text(1, "other");
    // Sharing the timestamp makes this clash with the first post; with a different text it is no
    // repeat, so it gets status 2 and no id.
    other->timestamp = first->timestamp;
    std::uint8_t status = 255;
    EXPECT_EQ(post(a, other, &status), 0u);
    EXPECT_EQ(status, 2);
    EXPECT_EQ(texts_stored(), 1u);
    // A text id in the request is answered at once, storing nothing.
    auto named = quantum_text(1, "named");
    named->text_id = 42;
    EXPECT_EQ(post(a, named), 42u);
    EXPECT_EQ(texts_stored(), 1u);
}

// The members hear of a post, the author among them when he is one; a non-member does not.
TEST_F(quantum_texts, members_hear_of_texts)
{
    const std::uint64_t b_id = join(b, 1);
    ASSERT_NE(b_id, 0u);
    heard<quantum_add_text_notify>(b);
    // Joining quantum 9 gives the id of a while leaving a outside quantum 1, so the author here is
    // a non-member.
    const std::uint64_t a_id = join(a, 9);
    const std::uint64_t id = post(a, quantum_text(1, "hi"));
    std::vector<std::shared_ptr<quantum_add_text_notify>> got;
    ASSERT_TRUE(eventually([&] { return !(got = heard<quantum_add_text_notify>(b)).empty(); }));
    EXPECT_EQ(got[0]->text_id, id);
    EXPECT_EQ(got[0]->quantum_id, 1u);
    // The cast reads the user_id of the base class, which names the author.
    EXPECT_EQ(static_cast<const data_notify&>(*got[0]).user_id, a_id);
    EXPECT_TRUE(heard<quantum_add_text_notify>(a).empty());
    // A quantum without members stores the text and tells nobody.
    EXPECT_NE(post(a, quantum_text(3, "alone")), 0u);
    // Passes on an empty list as well; only a notify from another quantum, such as 3, fails it.
    for (const auto& notify : heard<quantum_add_text_notify>(b))
        EXPECT_EQ(notify->quantum_id, 1u);
}

// Only the author edits, administrators included; the mentions are replaced with the text.
TEST_F(quantum_texts, edit_by_the_author_only)
{
    const std::uint64_t user = join(b, 1);
    auto posted = quantum_text(1, "first");
    posted->mentions = {std::make_shared<mention_data>(0, user)};
    const std::uint64_t id = post(a, posted);
    ASSERT_NE(id, 0u);
    const auto edit = [&](test::text_client& client) {
        auto request = in_quantum<quantum_edit_text_request>(1);
        request->text_id = id;
        request->set_text(true);
        request->set_mentions(true);
        request->text = "second";
        request->mentions = {std::make_shared<mention_data>(3, user), std::make_shared<mention_data>(7, user)};
        const auto answer = client.ask<quantum_edit_text_response>(*request);
        // 255 marks a missing answer and matches none of the statuses expected below.
        return answer ? code(answer->status) : 255;
    };
    // Neither the administrator nor b, though a member and mentioned in the text, is its author.
    EXPECT_EQ(edit(admin), 3);
    EXPECT_EQ(edit(b), 3);
    EXPECT_EQ(read_text(a, 1, id)->text, "first");
    heard<quantum_edit_text_notify>(b);
    EXPECT_EQ(edit(a), 0);
    const auto text = read_text(b, 1, id);
    ASSERT_TRUE(text);
    EXPECT_EQ(text->text, "second");
    EXPECT_NE(text->modified, 0u);
    EXPECT_EQ(text->mentions.size(), 2u);
    EXPECT_EQ(text->mentions.count(3), 1u);
    // Two rows and not three: the mention posted at 0 is gone, and the same user may be mentioned
    // at both 3 and 7.
    EXPECT_EQ(count("SELECT COUNT(*) FROM quantum_text_mention WHERE text_id = " + std::to_string(id)), 2u);
    EXPECT_TRUE(eventually([&] { return !heard<quantum_edit_text_notify>(b).empty(); }));
}

// Removing a text marks those that quote it; they show the mark and no quote afterwards.
TEST_F(quantum_texts, removal_marks_quoting_texts)
{
    const std::uint64_t quoted = post(a, quantum_text(1, "quoted"));
    auto quoting_request = quantum_text(1, "quoting");
    quoting_request->quoted_id = quoted;
    const std::uint64_t quoting = post(b, quoting_request);
    ASSERT_NE(quoting, 0u);
    // Shows that the quote is there beforehand, so its absence at the end is due to the removal.
    ASSERT_TRUE(read_text(a, 1, quoting)->quoted);

    // Always asks as b, who did not write the quoted text.
    const auto remove = [&](std::uint64_t quantum_id, std::uint64_t id) {
        auto request = in_quantum<quantum_remove_text_request>(quantum_id);
        request->text_id = id;
        const auto answer = b.ask<quantum_remove_text_response>(*request);
        return answer ? code(answer->status) : 255;
    };
    EXPECT_EQ(remove(2, quoted), 0) << "another quantum's id removes nothing";
    EXPECT_EQ(texts_stored(), 2u);
    EXPECT_EQ(remove(1, quoted), 0) << "any permitted caller removes any text";
    // Only the quoted text goes; the one quoting it stays and is read next.
    EXPECT_EQ(texts_stored(), 1u);
    const auto text = read_text(a, 1, quoting);
    ASSERT_TRUE(text);
    EXPECT_FALSE(text->quoted);
    EXPECT_TRUE(text->bits.load() & text_data::bit_quoted_removed);
}

} // namespace
} // namespace tav
