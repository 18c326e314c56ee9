// Room texts end to end: posting (checks, repeats, who hears, the push seam), editing,
// reading pages, quotes and anonymous texts, removal with shared files, search, and the
// attachment record and preview.
#include "room_text_fixture.h"

#include "core/file_util.h"
#include "crypto/dilithium_component.h"
#include "crypto/ed25519_component.h"
#include "message/file_data.h"
#include "message/mention_data.h"
#include "message/room/room_edit_text_request.h"
#include "message/room/room_fieldless_messages.h"
#include "message/room/room_get_text_file_image_response.h"
#include "message/room/room_get_text_file_response.h"
#include "message/room/room_get_text_response.h"
#include "message/room/room_get_texts_request.h"
#include "message/room/room_get_texts_response.h"
#include "message/room/room_search_texts_request.h"
#include "message/room/room_search_texts_response.h"
#include "message/text_data.h"

#include <algorithm>
#include <functional>

namespace tav {
namespace {

using test::eventually;
using test::room_text;

// A request about a text of a room (channel 2 holds room 2, channel 1 the others).
template <class Request>
std::shared_ptr<Request> about(std::uint64_t room_id, std::uint64_t text_id)
{
    auto request = std::make_shared<Request>();
    request->id = 1;
    // Room 3 lies in channel 1 as room 1 does, so a request that mixes those two up differs in the
    // room alone.
    request->channel_id = room_id == 2 ? 2 : 1;
    request->room_id = room_id;
    // Requests without a text_id member compile as well; for them the argument is dropped.
    if constexpr (requires { request->text_id; })
        request->text_id = text_id;
    return request;
}

// Most tests post through the fixture, act through edit or remove, then compare the status with
// what the tables and the clients' notifies show. Both helpers return the status as a number, with
// 255 for a missing answer, so a lost connection fails the comparison instead of crashing the
// test.
class room_texts : public test::room_text_fixture
{
protected:
    // Keeps the order of the answer, so comparing the ids also checks how a page is sorted.
    std::vector<std::uint64_t> ids_of(const std::vector<std::shared_ptr<text_data>>& texts)
    {
        std::vector<std::uint64_t> ids;
        for (const auto& text : texts)
            ids.push_back(text->id);
        return ids;
    }

    std::uint8_t edit(test::text_client& client, std::uint64_t room_id, std::uint64_t text_id,
                      const std::function<void(room_edit_text_request&)>& setup)
    {
        const auto made_request = about<room_edit_text_request>(room_id, text_id);
        auto& request = *made_request;
        request.text = "edited";
        // The setup runs last and may replace the default text. The mask is left to it, since the
        // mask decides which fields the edit takes.
        setup(request);
        const auto answer = client.ask<room_edit_text_response>(request);
        return answer ? code(answer->status) : 255;
    }

    std::uint8_t remove(test::text_client& client, std::uint64_t room_id, std::uint64_t text_id)
    {
        const auto answer = client.ask<room_remove_text_response>(*about<room_remove_text_request>(room_id, text_id));
        return answer ? code(answer->status) : 255;
    }

    std::uint64_t texts() { return count("SELECT COUNT(*) FROM room_text"); }
};

TEST_F(room_texts, posting_checks)
{
    // Client b posts: room 2 is not its room.
    const auto ed25519 = [this](std::string_view text) { return b.keys->get<ed25519_component>()->sign(text); };
    // Both signers use b's own keys, because b is the one who posts the rows below.
    const auto dilithium = [this](std::string_view text) { return b.keys->get<dilithium_component>()->sign(text); };
    // Signs the text as the request holds it. A row that changes the text afterwards therefore
    // carries a well-formed signature of something else.
    const auto signed_by = [](std::string text, const std::function<std::string(std::string_view)>& sign) {
        auto request = room_text(1, std::move(text));
        request->signature = sign(request->text);
        return request;
    };
    // The quoted text really exists, so the refusal with status 8 is due to its room and not to a
    // missing id.
    const std::uint64_t elsewhere = post(a, room_text(3, "in room three"));
    ASSERT_NE(elsewhere, 0u);
    // The limit of 1,000 bytes admits 1,028 and refuses 1,029, except for an administrator. The
    // signature check spares nobody: an empty signature passes, while one of 63 bytes or one of
    // another text gives 12, administrator or not.
    const struct
    {
        const char* name;
        std::function<std::shared_ptr<room_add_text_request>()> make;
        bool admin;
        std::uint8_t status;
    } rows[] = {
        {"1,028 bytes of 1,000", [] { return room_text(1, std::string(1028, 't')); }, false, 0},
        {"1,029 bytes of 1,000", [] { return room_text(1, std::string(1029, 't')); }, false, 7},
        {"1,029 bytes, administrator", [] { return room_text(1, std::string(1029, 't')); }, true, 0},
        {"three files of 2", [] { return room_text(1, "x", 3); }, false, 7},
        {"no signature", [&] { return signed_by("signed", [](auto) { return std::string(); }); }, false, 0},
        {"Ed25519, 64 bytes", [&] { return signed_by("signed", ed25519); }, false, 0},
        {"Dilithium5, 4,595 bytes", [&] { return signed_by("signed", dilithium); }, false, 0},
        {"63 bytes", [&] { return signed_by("signed", [&](auto t) { return ed25519(t).substr(1); }); }, false, 12},
        {"a signature of another text",
         [&] {
             auto request = signed_by("signed", ed25519);
             request->text = "forged";
             return request;
         },
         false, 12},
        {"a signature of another text, administrator",
         [&] {
             auto request = signed_by("signed", ed25519);
             request->text = "forged";
             return request;
         },
         true, 12},
        {"a quote from another room",
         [&] {
             auto request = room_text(1);
             request->quoted_id = elsewhere;
             return request;
         },
         false, 8},
        {"a null mention",
         [] {
             auto request = room_text(1);
             // The first mention is sound; one null entry in the list is enough to refuse the
             // whole post.
             request->mentions = {std::make_shared<mention_data>(1, 2), nullptr};
             return request;
         },
         false, 9},
        {"a room without access", [] { return room_text(2); }, false, 3},
    };
    set_room_role(post_texts, {.message_size = 1000, .attachments = 2});
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        set_admin(2, row.admin);
        // Counted anew for each row, since the accepted rows before it have left their texts in
        // the table.
        const std::uint64_t before = texts();
        // Starts at a value no row expects, so a status that was never filled in shows as a
        // mismatch.
        std::uint8_t status = 255;
        const std::uint64_t id = post(b, row.make(), &status);
        EXPECT_EQ(status, row.status);
        EXPECT_EQ(texts(), before + (row.status == 0 ? 1 : 0));
        EXPECT_EQ(id != 0, row.status == 0);
    }
    set_admin(2, false);
    set_room_role(0);
    std::uint8_t status = 255;
    EXPECT_EQ(post(b, room_text(1), &status), 0u);
    EXPECT_EQ(status, 3) << "without permission bit 0";
}

TEST_F(room_texts, a_given_text_id_is_answered_with_the_requests_own_ids)
{
    auto request = room_text(2);
    request->text_id = 77;
    // From a user without access to the room, too: nothing is looked at.
    const auto answer = b.ask<room_add_text_response>(*request);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, data_status::none);
    EXPECT_EQ(answer->text_id, 77u);
    EXPECT_EQ(answer->room_id, 2u);
    // Status none came back without a text being stored: the answer only repeats the ids, 77 and
    // room 2, even to b, who has no access to that room.
    EXPECT_EQ(texts(), 0u);
}

TEST_F(room_texts, a_post_reaches_the_rooms_audience_the_read_marker_and_the_push_once)
{
    const std::uint64_t first = post(a, room_text(2, "secret", 0, 4242));
    ASSERT_NE(first, 0u);
    // The same post again: the first id, no second row, notify or push; another text under
    // that nonce is refused.
    EXPECT_EQ(post(a, room_text(2, "secret", 0, 4242)), first);
    // The nonce alone does not make a repeat. With another text under it the post is refused with
    // status 2 instead of being answered with the first id.
    std::uint8_t status = 255;
    EXPECT_EQ(post(a, room_text(2, "again", 0, 4242), &status), 0u);
    EXPECT_EQ(status, 2);
    EXPECT_EQ(texts(), 1u);
    EXPECT_TRUE(eventually([&] { return heard<room_add_text_notify>(a); }));
    // A notify still on its way to b would go unseen by the next check, so the server's queued
    // work is finished first.
    drain_server_strand();
    EXPECT_FALSE(heard<room_add_text_notify>(b)) << "not of the secret channel";
    EXPECT_EQ(pushes, 1);
    // Posting moves the author's own read marker to the new text.
    EXPECT_EQ(count("SELECT last_read_id FROM user_room_state WHERE owner_id = 1 AND room_id = 2"), first);
    const auto ring = a.ping();
    ASSERT_TRUE(ring);
    // Counts the notifies in the ping's answer: exactly one, so the repeated post queued no second
    // one.
    EXPECT_EQ(
        std::count_if(ring->messages.begin(), ring->messages.end(),
                      [](const auto& m) { return std::dynamic_pointer_cast<room_add_text_notify>(m) != nullptr; }),
        1);

    ASSERT_NE(post(a, room_text(1)), 0u);
    EXPECT_TRUE(eventually([&] { return heard<room_add_text_notify>(c); })) << "an open room's audience";
}

TEST_F(room_texts, edits_by_mask)
{
    // Sums up a text as one string, such as "before/0/1" for an unedited one: not urgent, one
    // mention. A null text is asked for separately, to keep it apart from a text that can be read.
    const auto column = [this](std::uint64_t id) {
        sql_connection_proxy lease;
        const std::string text =
            count("SELECT COUNT(*) FROM room_text WHERE text IS NULL AND id = " + std::to_string(id)) != 0
                ? "NULL"
                : select_string_by(lease.get(), "room_text", "text", {id, "id"});
        return text + "/" + std::to_string(count("SELECT urgent FROM room_text WHERE id = " + std::to_string(id))) +
               "/" +
               std::to_string(count("SELECT COUNT(*) FROM room_text_mention WHERE text_id = " + std::to_string(id)));
    };
    const std::vector<std::shared_ptr<mention_data>> two = {std::make_shared<mention_data>(0, 2),
                                                            std::make_shared<mention_data>(3, 3)};
    // Each text starts as "before/0/1", so a row shows both what its mask changed and what it left
    // alone. Mask 16 takes urgent from flag 2 only; with flag 8 alone the text stays not urgent.
    const struct
    {
        const char* name;
        std::function<void(room_edit_text_request&)> setup;
        const char* after; // text/urgent/mentions
    } rows[] = {
        {"mask 8: the text", [](auto& r) { r.mask = 8; }, "edited/0/1"},
        {"mask 8 with no text: NULL",
         [&](auto& r) {
             // The two mentions are sent but mask bit 2 is not set, so the text keeps its one
             // mention; only the cleared text is taken.
             r.mask = 8;
             r.text.clear();
             r.mentions = two;
         },
         "NULL/0/1"},
        {"mask 2, an empty list: no mentions", [](auto& r) { r.mask = 2; }, "before/0/0"},
        {"mask 2: two mentions", [&](auto& r) { r.mask = 2, r.mentions = two; }, "before/0/2"},
        {"mask 16, flag 2: urgent", [](auto& r) { r.mask = 16, r.set_flag(2, true); }, "before/1/1"},
        {"mask 16, flag 8 only: not urgent", [](auto& r) { r.mask = 16, r.set_flag(8, true); }, "before/0/1"},
        {"mask 4: only the time", [](auto& r) { r.mask = 4; }, "before/0/1"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        auto request = room_text(1, "before");
        request->mentions = {std::make_shared<mention_data>(1, 2)};
        const std::uint64_t id = post(a, request);
        EXPECT_EQ(edit(a, 1, id, row.setup), 0);
        EXPECT_EQ(column(id), row.after);
        // The modified time has to be set for every mask, also for mask 4, whose row shows no
        // other change.
        EXPECT_NE(count("SELECT modified FROM room_text WHERE id = " + std::to_string(id)), 0u);
    }
}

TEST_F(room_texts, edit_ownership_and_failures)
{
    const std::uint64_t own = post(a, room_text(1, "mine"));
    const std::uint64_t elsewhere = post(a, room_text(3, "room three"));
    // Sets the mask alone, so the text sent is the helper's default, "edited".
    const auto text = [](auto& r) { r.mask = 8; };
    set_admin(2, true);
    EXPECT_EQ(edit(b, 1, own, text), 3) << "the admin flag owns nothing";
    set_admin(1, true);
    set_room_role(0);
    // This edit goes through and leaves "edited" in the row, which the rollback check further down
    // relies on.
    EXPECT_EQ(edit(a, 1, own, text), 0) << "an administrator owning the text needs no role bit";
    set_admin(1, false);
    EXPECT_EQ(edit(a, 1, own, text), 3) << "no bit 0";
    set_room_role(post_texts, {.message_size = 100});
    // 129 is one byte past the limit of 100 with the same 28 bytes of allowance that the posting
    // rows show.
    EXPECT_EQ(edit(a, 1, own, [](auto& r) { r.mask = 8, r.text = std::string(129, 'x'); }), 7);
    EXPECT_EQ(edit(a, 1, own, [](auto& r) { r.mask = 8, r.signature = std::string(63, 's'); }), 12);
    // The text is a's own, but the request names room 1 while the text lies in room 3; ownership
    // does not help across rooms.
    EXPECT_EQ(edit(a, 1, elsewhere, text), 3) << "a text of another room is a missing one";
    EXPECT_EQ(count("SELECT COUNT(*) FROM room_text WHERE text = 'room three'"), 1u);

    // An unknown user's mention fails the insert: the text change rolls back, and nobody hears.
    const auto unknown = [](auto& r) {
        // 10 is 8 and 2 together: the text and the mentions change in one edit, so a failure of
        // the second must undo the first.
        r.mask = 10;
        r.text = "rolled back";
        r.mentions = {std::make_shared<mention_data>(0, 999)};
    };
    EXPECT_EQ(edit(a, 1, own, unknown), 2);
    // The text is still the one from the administrator's edit: the failed edit left neither its
    // own text nor a blank behind.
    EXPECT_EQ(count("SELECT COUNT(*) FROM room_text WHERE text = 'edited'"), 1u);
    EXPECT_EQ(count("SELECT COUNT(*) FROM room_text WHERE text = 'rolled back'"), 0u);
    // Gives -1 when the ping has no answer, which can never be taken for a count of notifies.
    const auto edits_heard = [&] {
        const auto ring = b.ping();
        return ring ? std::count_if(
                          ring->messages.begin(), ring->messages.end(),
                          [](const auto& m) { return std::dynamic_pointer_cast<room_edit_text_notify>(m) != nullptr; })
                    : -1;
    };
    EXPECT_TRUE(eventually([&] { return edits_heard() == 1; })) << "only the one edit that changed its row";
    drain_server_strand();
    // Counted again after the queued work is done, since a second notify could have come just
    // after the first count was right.
    EXPECT_EQ(edits_heard(), 1);
}

TEST_F(room_texts, pages_of_forty_texts)
{
    std::vector<std::uint64_t> ids;
    for (int i = 0; i < 40; ++i)
        ids.push_back(post(a, room_text(1, "t" + std::to_string(i))));
    // The expected pages are written as plain numbers, so the ids must run from 1 to 40; otherwise
    // the test stops here.
    ASSERT_EQ(ids.front(), 1u);
    ASSERT_EQ(ids.back(), 40u);
    const std::uint64_t only = post(a, room_text(3, "alone"));
    // Leaves a gap inside the pages, and an anchor that is no longer a text.
    ASSERT_EQ(remove(a, 1, 20), 0);
    // Lists the ids from one end to the other, both included and in either direction, without the
    // removed 20. Counting down needs an end of at least 1, because an unsigned number never falls
    // below 0.
    const auto range = [](std::uint64_t from, std::uint64_t to) {
        std::vector<std::uint64_t> out;
        for (auto i = from; from <= to ? i <= to : i >= to; from <= to ? ++i : --i)
            if (i != 20)
                out.push_back(i);
        return out;
    };
    // A side of a page spans 16 ids, not 16 texts: newer than 10 means 11 to 26, which without 20
    // is 15 texts. Both sides of 20 give 4 to 36. Direction 1 answers from new to old, 2 and 3
    // from old to new, and an unknown direction gives an empty page with status none.
    const struct
    {
        const char* name;
        std::uint64_t room;
        std::uint8_t direction;
        std::uint64_t anchor;
        std::vector<std::uint64_t> ids;
        // The texts expected to carry bit_last. Reading older down to text 1 marks it; the page
        // newer than 0 holds text 1 as well, yet leaves it unmarked.
        std::vector<std::uint64_t> last;
    } rows[] = {
        {"older than 41", 1, 1, 41, range(40, 25), {}},
        {"older than 17", 1, 1, 17, range(16, 1), {1}},
        {"newer than 10", 1, 2, 10, range(11, 26), {}},
        {"newer than 0", 1, 2, 0, range(1, 16), {}},
        {"both sides of the only text", 3, 3, only, {only}, {only}},
        {"both sides of a removed text", 1, 3, 20, range(4, 36), {}},
        {"direction 0", 1, 0, 10, {}, {}},
        {"direction 4", 1, 4, 10, {}, {}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const auto made_request = about<room_get_texts_request>(row.room, 0);
        auto& request = *made_request;
        request.direction = row.direction;
        // The anchor need not be a text of the room: 41 lies past room 1's last text, 0 before its
        // first, and 20 has been removed.
        request.text_id = row.anchor;
        const auto answer = a.ask<room_get_texts_response>(request);
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->status, data_status::none);
        EXPECT_EQ(ids_of(answer->texts), row.ids);
        std::vector<std::uint64_t> last;
        for (const auto& text : answer->texts)
            if (text->bits.load() & text_data::bit_last)
                last.push_back(text->id);
        EXPECT_EQ(last, row.last);
    }
}

TEST_F(room_texts, anonymous_texts_and_nested_quotes)
{
    const std::string content = test::file_bytes(40, 'n');
    const std::uint64_t quoted = post_with(a, {content});
    auto mentioning = room_text(1, "");
    mentioning->quoted_id = quoted;
    mentioning->text = "quoting";
    // On a post this flag makes the text anonymous, as the reads below show; on an edit request
    // flag 2 stands for urgent.
    mentioning->set_flag(0x2, true);
    // Signed after the text is set, as the signature must match it. That also gives the reads a
    // real signature to withhold.
    mentioning->signature = a.keys->get<ed25519_component>()->sign(mentioning->text);
    mentioning->mentions = {std::make_shared<mention_data>(4, 2)};
    const std::uint64_t id = post(a, mentioning);
    ASSERT_NE(id, 0u);
    const auto read = [&](test::text_client& client) {
        return client.ask<room_get_text_response>(*about<room_get_text_request>(1, id))->text;
    };
    const auto by_author = read(a);
    ASSERT_TRUE(by_author);
    EXPECT_EQ(by_author->owner_id, 0u) << "anonymous to everyone";
    EXPECT_TRUE(by_author->bits.load() & text_data::bit_owner) << "but its author knows it";
    const auto by_other = read(b);
    ASSERT_TRUE(by_other);
    EXPECT_EQ(by_other->owner_id, 0u);
    // A signature can be checked against its author's public key, so handing it out would undo the
    // anonymity.
    EXPECT_TRUE(by_other->signature.empty());
    EXPECT_FALSE(by_other->bits.load() & text_data::bit_owner);
    EXPECT_EQ(by_other->mentions.size(), 1u);
    ASSERT_TRUE(by_other->quoted);
    EXPECT_EQ(by_other->quoted->id, quoted);
    // The quoted text comes with its own attachment, while the quoting text's list stays empty:
    // the two are not mixed.
    EXPECT_EQ(by_other->quoted->files.size(), 1u);
    EXPECT_TRUE(by_other->files.empty());

    // Its attachment read whole: another text's is none, and an anonymous text's has no owner.
    const auto made_file = about<room_get_text_file_request>(1, quoted);
    auto& file = *made_file;
    file.file_id = by_other->quoted->files.front()->id;
    const auto record = b.ask<room_get_text_file_response>(file);
    ASSERT_TRUE(record && record->file);
    EXPECT_EQ(record->file->owner_id, 1u);
    // The same file id asked for under the quoting text. The pair does not match, which is
    // answered with status none and no file.
    file.text_id = id;
    const auto none = b.ask<room_get_text_file_response>(file);
    ASSERT_TRUE(none);
    EXPECT_EQ(none->status, data_status::none);
    EXPECT_FALSE(none->file);
    const std::uint64_t hidden = post_with(a, {content}, 1);
    sql_connection_proxy lease;
    // Made anonymous straight in the table, after a post under a's name, so the file's owner has
    // to be hidden by the read itself.
    lease->execute("UPDATE room_text SET anonymous = 1 WHERE id = " + std::to_string(hidden));
    file.text_id = hidden;
    // Each text has its own attachment row even for the same content, so the id is looked up by
    // the text.
    file.file_id = count("SELECT id FROM room_text_file WHERE text_id = " + std::to_string(hidden));
    const auto anonymous = b.ask<room_get_text_file_response>(file);
    ASSERT_TRUE(anonymous && anonymous->file);
    EXPECT_EQ(anonymous->file->owner_id, 0u);
}

TEST_F(room_texts, a_quote_of_another_room_is_never_folded)
{
    const std::uint64_t elsewhere = post(a, room_text(2, "secret"));
    const std::uint64_t id = post(a, room_text(1, "innocent"));
    // Stored before quotes were checked: the reads still show nothing of the other room.
    sql_connection_proxy lease;
    // A post with such a quote is refused, so the link can only be written into the table
    // directly.
    lease->execute("UPDATE room_text SET quoted_id = " + std::to_string(elsewhere) +
                   " WHERE id = " + std::to_string(id));
    const auto text = b.ask<room_get_text_response>(*about<room_get_text_request>(1, id))->text;
    ASSERT_TRUE(text);
    EXPECT_FALSE(text->quoted);
}

TEST_F(room_texts, removal)
{
    const auto by_text = [this](std::uint64_t id) {
        return count("SELECT COUNT(*) FROM room_text WHERE id = " + std::to_string(id));
    };
    // With bit 6, a text of another room is answered with status none although it stays; status
    // none is therefore no proof of a removal. With bit 0 alone the same request gives 3, even for
    // the remover's own text.
    const struct
    {
        const char* name;
        std::uint64_t permissions;
        bool admin;
        std::uint64_t author; // 1 is a, the remover is b (2)
        std::uint64_t room;   // of the text; the request names room 1
        std::uint8_t status;
        bool removed;
    } rows[] = {
        {"bit 6, another's text", remove_any_text, false, 1, 1, 0, true},
        {"bit 0, another's text", post_texts, false, 1, 1, 3, false},
        {"bit 0, own text", post_texts, false, 2, 1, 0, true},
        {"administrator", 0, true, 1, 1, 0, true},
        {"bit 6, a text of another room", remove_any_text, false, 1, 3, 0, false},
        {"bit 0, an own text of another room", post_texts, false, 2, 3, 3, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // The author needs the right to post before the row's own permissions, which may lack it,
        // are put in place for the removal.
        set_room_role(post_texts);
        const std::uint64_t id = post(row.author == 1 ? a : b, room_text(row.room));
        set_room_role(row.permissions);
        set_admin(2, row.admin);
        EXPECT_EQ(remove(b, 1, id), row.status);
        EXPECT_EQ(by_text(id), row.removed ? 0u : 1u);
    }
}

TEST_F(room_texts, removal_marks_quotes_and_keeps_files_other_rows_name)
{
    const std::string shared = test::file_bytes(50, 'q');
    const std::string own = test::file_bytes(60, 'w');
    // Its id is not needed: this text only has to keep naming the shared content once the other
    // one is gone.
    post_with(a, {shared});
    const std::uint64_t sharing = post_with(a, {shared});
    const std::uint64_t alone = post_with(a, {own});
    auto quoting = room_text(1, "quoting");
    quoting->quoted_id = alone;
    const std::uint64_t quoter = post(a, quoting);
    // The file may go after the removal's answer, so the queued work is finished before looking.
    // Polling would not do for the shared file, which has to be still there afterwards.
    const auto stored = [&](const std::string& content) {
        drain_server_strand();
        return file_exists(path(obj_path(content)));
    };
    EXPECT_EQ(remove(a, 1, alone), 0);
    EXPECT_FALSE(stored(own));
    EXPECT_EQ(remove(a, 1, sharing), 0);
    EXPECT_TRUE(stored(shared)) << "another text still names it";
    const auto text = a.ask<room_get_text_response>(*about<room_get_text_request>(1, quoter))->text;
    ASSERT_TRUE(text);
    // The quoting text survives the removal of what it quotes: it keeps a mark that there was a
    // quote, and carries nothing of it.
    EXPECT_TRUE(text->bits.load() & text_data::bit_quoted_removed);
    EXPECT_FALSE(text->quoted);
    EXPECT_TRUE(eventually([&] { return heard<room_remove_text_notify>(c); }));
}

TEST_F(room_texts, search)
{
    for (int i = 0; i < 200; ++i)
        post(a, room_text(1, "say Hello " + std::to_string(i)));
    post(a, room_text(1, "nothing of it"));
    post(a, room_text(1, "100% sure"));
    const auto search = [&](std::string text) {
        const auto made_request = about<room_search_texts_request>(1, 0);
        auto& request = *made_request;
        request.text = std::move(text);
        return a.ask<room_search_texts_response>(request);
    };
    const auto found = search("hello");
    ASSERT_TRUE(found);
    // 200 texts match, whatever their case, and the answer is cut at 128. From the newest, 200,
    // that reaches down to 200 - 128 + 1 = 73.
    ASSERT_EQ(found->texts.size(), 128u);
    EXPECT_EQ(found->texts.front()->id, 200u) << "newest first";
    EXPECT_EQ(found->texts.back()->id, 73u);
    for (const auto& text : found->texts)
        EXPECT_FALSE(text->bits.load() & text_data::bit_last);
    // The signs % and _ act as wildcards: each alone matches all 202 texts, cut to 128, where a
    // literal % would find only "100% sure". In "nothing_of" the _ stands for the blank.
    const struct
    {
        const char* text;
        std::size_t found;
    } rows[] = {{"HELLO 199", 1}, {"%", 128}, {"_", 128}, {"nothing_of", 1}, {"absent", 0}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text);
        const auto answer = search(row.text);
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->texts.size(), row.found);
    }
    // Longer than the database takes as a pattern: nothing found, and no failure.
    const auto too_long = search(std::string(50'000, 'x'));
    ASSERT_TRUE(too_long);
    EXPECT_EQ(too_long->status, data_status::none);
    EXPECT_TRUE(too_long->texts.empty());
}

TEST_F(room_texts, the_preview_of_an_attachment)
{
    const std::string content = test::file_bytes(30, 'p');
    const std::string preview = "a small preview";
    auto header = test::room_file_header(content);
    header->image = preview;
    // The digest has to be that of the preview itself; a header whose preview does not match is
    // refused.
    header->image_hash = test::sha512(preview);
    header->image_size = static_cast<std::uint32_t>(preview.size());
    ASSERT_EQ(a.ask<room_add_text_response>(*room_text(1, "x", 1))->status, data_status::none);
    // Only the 30 bytes of the content are asked for. The preview went with the header and does
    // not count towards them.
    ASSERT_EQ(a.ask<room_add_text_file_response>(*header)->remaining, content.size());
    a.send(content);
    ASSERT_EQ(a.read_as<room_add_text_file_response>()->status, data_status::none);
    const std::uint64_t id = a.read_as<room_add_text_response>()->text_id;
    ASSERT_NE(id, 0u);
    const auto made_request = about<room_get_text_file_image_request>(1, id);
    auto& request = *made_request;
    request.file_id = count("SELECT id FROM room_text_file WHERE text_id = " + std::to_string(id));
    // Asked by b, who did not post the text: the preview is open to a reader of the room, not just
    // to its author.
    const auto image = b.ask<room_get_text_file_image_response>(request);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->status, data_status::none);
    EXPECT_EQ(image->image, preview);
    // The file id stays right but the text id no longer belongs to it, and the answer then carries
    // no image.
    request.text_id = id + 1;
    const auto none = b.ask<room_get_text_file_image_response>(request);
    ASSERT_TRUE(none);
    EXPECT_TRUE(none->image.empty());
}

} // namespace
} // namespace tav
