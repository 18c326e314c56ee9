// A timestamp names one post of its author in every area that keys its posts by it: the same
// post sent again (its answer lost) gets its first id and is stored once; any other post under
// that timestamp is refused with 2 and stores nothing, so that its client stamps it anew.
#include "command/command_frame.h"
#include "command/every_area_fixture.h"

#include "core/log_bounds.h"
#include "message/channel/channel_add_request.h"
#include "message/channel/channel_fieldless_messages.h"
#include "message/mention_data.h"
#include "message/note/note_add_request.h"
#include "message/note/note_fieldless_messages.h"
#include "message/quantum/quantum_add_text_file_request.h"
#include "message/quantum/quantum_add_text_file_response.h"
#include "message/quantum/quantum_add_text_request.h"
#include "message/quantum/quantum_fieldless_messages.h"
#include "message/room/room_add_request.h"
#include "message/room/room_add_text_file_request.h"
#include "message/room/room_add_text_file_response.h"
#include "message/room/room_add_text_request.h"
#include "message/room/room_fieldless_messages.h"
#include "message/server/server_add_role_request.h"
#include "message/server/server_add_text_request.h"
#include "message/server/server_fieldless_messages.h"
#include "message/user/user_add_text_file_request.h"
#include "message/user/user_add_text_file_response.h"
#include "message/user/user_add_text_request.h"
#include "message/user/user_fieldless_messages.h"

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tav {
namespace {

// A post's answer: its status (-1 for none) and the id it names.
struct sent
{
    // The defaults stand for an answer that never came: -1 is neither the 0 nor the 2 the tests
    // expect, so a lost answer fails either check instead of passing for a refusal.
    int status = -1;
    std::uint64_t id = 0;
};

// Responses name their id field differently (text_id, note_id, role_id and so on), so the caller
// passes a pointer to that member and one helper serves every area. With no answer of type
// Response it returns the default sent, {-1, 0}.
template <class Response>
sent ask_for(test::text_client& client, const data& request, std::uint64_t Response::*id)
{
    const auto answer = client.ask<Response>(request);
    return answer ? sent{code(answer->status), (*answer).*id} : sent{};
}

// Al posts in every area.
class repeated_posts : public test::every_area_fixture
{
public:
    // The base set-up runs first, because the insert uses the fixture's admin_id and its database.
    // The extra channel belongs to the administrator, not to the posting user.
    void SetUp() override
    {
        every_area_fixture::SetUp();
        other_channel_id = insert("INSERT INTO channel(owner_id, created, name) VALUES(" + id(admin_id) + ", 1, 'd')");
    }

    // The "another place" of a room: the room post goes to channel_id at first and to this channel
    // under change::place. It must exist, so that the refusal comes from the timestamp and not
    // from an unknown channel.
    std::uint64_t other_channel_id = 0;
};

// What another post under the timestamp changes of the first one.
enum class change
{
    // No area supports every change; each lists those that apply to it. What place and kind mean
    // depends on the area: place is a room's channel or a server text's user_id, and kind is a
    // channel's secret flag. The value none sends the first post unaltered and so serves both for
    // the first sending and for its repeats.
    none,
    text,
    quote,
    no_quote,
    attachment,
    place,
    name,
    kind,
};

// Labels the trace of a failed check with the change that was sent. The switch has no default, so
// a compiler that warns of unhandled enumerators points here when one is added to the enum; the
// empty string after it is reached only by a value outside the enum.
const char* named(change what)
{
    switch (what) {
    case change::none: return "the same post";
    case change::text: return "another text";
    case change::quote: return "another quote";
    case change::no_quote: return "no quote";
    case change::attachment: return "an attachment";
    case change::place: return "another place";
    case change::name: return "another name";
    case change::kind: return "another kind";
    }
    return "";
}

// A text post of Al's in its place: the first text, or the other the change names.
template <class Response, class Request>
sent text_post(test::text_client& client, Request post, change what, std::uint64_t nonce, std::uint64_t quoted)
{
    // The request is taken by value, so these assignments leave the caller's template request
    // untouched and it can be reused for each sending. The id and timestamp are set on the copy,
    // which makes the nonce passed in the one that is sent.
    post.id = 1;
    post.timestamp = nonce;
    post.text = what == change::text ? "second, other text" : "first text";
    // Only no_quote is handled here, by sending 0. For change::quote this function does nothing
    // itself: the caller passes the other text's id as quoted. For example, direct(change::quote,
    // n, direct_other_quote) sends the first text with the other quote.
    post.quoted_id = what == change::no_quote ? 0 : quoted;
    // Announces one attachment, but no header for it is ever sent. The tests expect the refusal
    // already in the answer to this request, and then check that the connection still reads
    // requests rather than waiting for that header.
    post.files = what == change::attachment ? 1 : 0;
    return ask_for(client, post, &Response::text_id);
}

TEST_F(repeated_posts, a_timestamp_answers_only_its_own_post_again)
{
    // Each post takes the next value, so two posts share a timestamp only where the test repeats
    // it on purpose. The six quotable texts use 70'001 to 70'006; the direct text area then starts
    // at 70'007 and uses 70'008 for its unquoted post, so the room text area starts at 70'009.
    std::uint64_t stamp = 70'000;
    // Texts a post may quote, each posted under a timestamp of its own.
    user_add_text_request to_bo;
    to_bo.user_id = b_id;
    room_add_text_request to_room;
    to_room.channel_id = channel_id;
    to_room.room_id = room_id;
    quantum_add_text_request to_quantum;
    to_quantum.quantum_id = quantum_id;
    // These three lambdas fix the response type and the place, leaving the change, the timestamp
    // and the quoted id open. They serve both to make the quotable texts and to send the posts
    // under test.
    const auto direct = [&](change what, std::uint64_t nonce, std::uint64_t quoted) {
        return text_post<user_add_text_response>(a, to_bo, what, nonce, quoted);
    };
    const auto in_room = [&](change what, std::uint64_t nonce, std::uint64_t quoted) {
        return text_post<room_add_text_response>(a, to_room, what, nonce, quoted);
    };
    const auto in_quantum = [&](change what, std::uint64_t nonce, std::uint64_t quoted) {
        return text_post<quantum_add_text_response>(a, to_quantum, what, nonce, quoted);
    };
    // Two quotable texts of one area have the same words and differ only by their timestamps, yet
    // each must get an id of its own; change::quote relies on the two ids being different.
    const auto quotable = [&](const auto& post) { return post(change::no_quote, ++stamp, 0).id; };
    const std::uint64_t direct_quote = quotable(direct);
    const std::uint64_t direct_other_quote = quotable(direct);
    const std::uint64_t room_quote = quotable(in_room);
    const std::uint64_t room_other_quote = quotable(in_room);
    const std::uint64_t quantum_quote = quotable(in_quantum);
    const std::uint64_t quantum_other_quote = quotable(in_quantum);

    const struct
    {
        const char* name;
        // The table whose rows are counted before and after the repeats; the name is pasted into
        // the SQL as it stands.
        const char* rows;
        // What each other post under the timestamp changes.
        std::vector<change> others;
        // Sends the area's post with one change applied and everything else as in the first post,
        // so that a refusal can be put down to that change alone.
        std::function<sent(change, std::uint64_t nonce)> send;
        // The text the first post quotes, removed before it is sent once more (0: none).
        std::uint64_t quote;
        // The start of a DELETE statement, to which the quoted id is appended. It is used only
        // when quote is not 0, which is why areas without quotes may leave it empty.
        const char* remove_quote;
    } areas[] = {
        {"direct text", "user_text",
         {change::text, change::quote, change::no_quote, change::attachment},
         [&](change what, std::uint64_t nonce) {
             // Every change but quote keeps the first quote. With no_quote the id is still passed,
             // and text_post then replaces it with 0.
             return direct(what, nonce, what == change::quote ? direct_other_quote : direct_quote);
         },
         direct_quote, "DELETE FROM user_text WHERE id = "},
        {"room text", "room_text",
         {change::text, change::quote, change::no_quote, change::attachment},
         [&](change what, std::uint64_t nonce) {
             return in_room(what, nonce, what == change::quote ? room_other_quote : room_quote);
         },
         room_quote, "DELETE FROM room_text WHERE id = "},
        {"quantum text", "quantum_text",
         {change::text, change::quote, change::no_quote, change::attachment},
         [&](change what, std::uint64_t nonce) {
             return in_quantum(what, nonce, what == change::quote ? quantum_other_quote : quantum_quote);
         },
         quantum_quote, "DELETE FROM quantum_text WHERE id = "},
        {"server text", "server_text",
         {change::text, change::place, change::attachment},
         [&](change what, std::uint64_t nonce) {
             // A server text's place is its user_id: 0 in the first post, Bo's id in the other.
             // Nothing else differs between the two, so the timestamp check has to compare the
             // addressee as well.
             server_add_text_request text;
             text.id = 1;
             text.timestamp = nonce;
             text.text = what == change::text ? "second, other text" : "first text";
             text.user_id = what == change::place ? b_id : 0;
             text.files = what == change::attachment ? 1 : 0;
             return ask_for(a, text, &server_add_text_response::text_id);
         },
         0, ""},
        {"note", "note",
         {change::name, change::text},
         [&](change what, std::uint64_t nonce) {
             // Name and text are changed one at a time, never together, so a comparison that
             // looked at just one of them would fail one of the two rows.
             note_add_request note;
             note.id = 1;
             note.timestamp = nonce;
             note.name = what == change::name ? "other" : "first";
             note.text = what == change::text ? "second, other text" : "first text";
             return ask_for(a, note, &note_add_response::note_id);
         },
         0, ""},
        {"room", "room",
         {change::place, change::name},
         [&](change what, std::uint64_t nonce) {
             // The place of a room is its channel. The same name under the same timestamp in
             // other_channel_id must still count as another post.
             room_add_request room;
             room.id = 1;
             room.timestamp = nonce;
             room.channel_id = what == change::place ? other_channel_id : channel_id;
             room.name = what == change::name ? "other" : "first";
             room.room_type = 1;
             return ask_for(a, room, &room_add_response::room_id);
         },
         0, ""},
        {"channel", "channel",
         {change::name, change::kind},
         [&](change what, std::uint64_t nonce) {
             // The kind of a channel is whether it is secret. The flag is written in both cases,
             // cleared for the first post and set for change::kind, with the name left alone.
             channel_add_request channel;
             channel.id = 1;
             channel.timestamp = nonce;
             channel.name = what == change::name ? "other" : "first";
             channel.set_flag(channel_add_request::flag_secret, what == change::kind);
             return ask_for(a, channel, &channel_add_response::channel_id);
         },
         0, ""},
        {"role", "role",
         {change::name},
         [&](change what, std::uint64_t nonce) {
             server_add_role_request role;
             role.id = 1;
             role.timestamp = nonce;
             role.name = what == change::name ? "other" : "first";
             return ask_for(a, role, &server_add_role_response::role_id);
         },
         0, ""},
    };
    // Each area goes through the same steps in a fixed order: the first post, its exact repeat,
    // every other post under its timestamp, the row count, and last, where the area quotes, the
    // same questions once the quoted text is gone. The quote must go last, since the steps before
    // it need it alive.
    for (const auto& area : areas) {
        SCOPED_TRACE(area.name);
        const std::uint64_t nonce = ++stamp;
        const std::string count = std::string("SELECT COUNT(*) FROM ") + area.rows;
        const sent first = area.send(change::none, nonce);
        // These two are assertions because all that follows compares with first.id; without a
        // stored first post the later results would mean nothing.
        ASSERT_EQ(first.status, 0);
        ASSERT_NE(first.id, 0u);
        // Counted after the first post, so the number already includes whatever rows that post
        // created. A direct text may create more than one, and the check need not know how many.
        const std::string stored = value(count);

        // Stands for a client that never saw its answer and sends the same bytes of content again:
        // it must get status 0 and the first id, not a new row and not a refusal.
        const sent again = area.send(change::none, nonce);
        EXPECT_EQ(again.status, 0);
        EXPECT_EQ(again.id, first.id) << "the same post: its first id";
        for (const change other : area.others) {
            SCOPED_TRACE(named(other));
            const sent refused = area.send(other, nonce);
            EXPECT_EQ(refused.status, 2) << "another post under the timestamp";
            EXPECT_EQ(refused.id, 0u);
            // A refusal must leave the connection in step. This matters most after
            // change::attachment, where an attachment was announced and none follows.
            EXPECT_TRUE(a.reads_requests());
        }
        // Compared once after the repeat and all the refusals, so a row stored by any one of them
        // shows here.
        EXPECT_EQ(value(count), stored) << "nothing stored";

        // Its quote removed since (the texts quoting it marked, as the removal does), the same
        // post still gets its id; a post that quotes nothing is still another. Under a timestamp
        // of a post that quoted nothing, a post quoting the removed text is another too.
        if (area.quote != 0) {
            // The mark is set first, while the quoted text still exists, and finds the quoting
            // rows by their quoted_id. Marked and unmarked rows are what lets a lost quote be told
            // from a quote that never was.
            run(std::string("UPDATE ") + area.rows + " SET quote_removed = 1 WHERE quoted_id = " + id(area.quote));
            run(area.remove_quote + id(area.quote));
            // The request still names the removed text's id. A repeat must therefore be recognised
            // even though what it quotes can no longer be found.
            const sent late = area.send(change::none, nonce);
            EXPECT_EQ(late.status, 0);
            EXPECT_EQ(late.id, first.id);
            // The stored row has lost its quoted text, but it did quote one. A request with
            // quoted_id 0 is therefore still another post, and treating "gone" and "none" as equal
            // would wrongly return the first id.
            EXPECT_EQ(area.send(change::no_quote, nonce).status, 2) << "no quote, where the first's went";
            // The mirror case needs a fresh timestamp, because the earlier one is taken by a post
            // that had a quote. Here the stored row never quoted anything and the request names
            // the removed text, so it must be refused as well.
            const std::uint64_t unquoted = ++stamp;
            ASSERT_EQ(area.send(change::no_quote, unquoted).status, 0);
            EXPECT_EQ(area.send(change::none, unquoted).status, 2) << "a quote gone, where the first had none";
        }
    }
}

// A 32-bit value past the signed range.
constexpr std::uint32_t wide_color = 0xFF112233u;

// Each post of one row, sent again with one stored field changed under its timestamp: the
// same post answers its first id, any other field makes it another post, refused with 2.
struct one_row_post
{
    // Both functions take only the timestamp: the request, its filling and its change are already
    // bound inside them by posts_of. The loop of the test can thus treat rooms, notes, roles and
    // texts alike.
    const char* name;
    const char* rows;
    std::function<sent(std::uint64_t nonce)> same;
    std::vector<std::pair<const char*, std::function<sent(std::uint64_t nonce)>>> others;
};

// A label for the trace and a function that alters a request already filled as the first post. The
// change must touch just the named field, or the refusal would not show which field was compared.
template <class Request>
using field_change = std::pair<const char*, std::function<void(Request&)>>;

// What a room, a channel and a note show of themselves, and another value of each field.
template <class Request>
void presented(Request& r)
{
    // Each value is set and differs from its counterpart in presented_otherwise: the color goes
    // from 5 to 6, the rank from 3 to 4, the category from "c" to "k". A value changed here must
    // stay different from the one there, or the "other" post would be the same post.
    r.category = "c";
    r.description = "d";
    r.glyph = "g";
    r.color = 5;
    r.rank = 3;
}

// Returns the five shared changes followed by those that only this kind of request has. They are
// alternatives, not a sequence: posts_of applies each to a freshly filled request.
template <class Request>
std::vector<field_change<Request>> presented_otherwise(std::vector<field_change<Request>> more)
{
    std::vector<field_change<Request>> changes{{"another category", [](auto& r) { r.category = "k"; }},
                                               {"another description", [](auto& r) { r.description = "other"; }},
                                               {"another glyph", [](auto& r) { r.glyph = "h"; }},
                                               {"another color", [](auto& r) { r.color = 6; }},
                                               {"another rank", [](auto& r) { r.rank = 4; }}};
    changes.insert(changes.end(), more.begin(), more.end());
    return changes;
}

// A post made by `send` from a request `first` fills, and the others, each with its change.
template <class Request>
one_row_post posts_of(const char* name, const char* rows,
                      std::function<sent(Request&)> send, std::function<void(Request&)> first,
                      std::vector<field_change<Request>> changes)
{
    // The order matters: first fills the request and change then overrides one field of it, so a
    // room's color is 5 and then becomes 6. A new request is built on each call, so no change
    // leaks into the next sending. send and first are captured by copy, as the returned functions
    // outlive this call's parameters.
    const auto made = [send, first](std::uint64_t nonce, const std::function<void(Request&)>& change) {
        Request request;
        request.id = 1;
        request.timestamp = nonce;
        first(request);
        change(request);
        return send(request);
    };
    // The same post is made by the same path with a change that does nothing, so the first
    // sending, its repeat and the others differ in nothing but the change.
    one_row_post post{name, rows, [made](std::uint64_t nonce) { return made(nonce, [](Request&) {}); }, {}};
    // Each function keeps its own copy of the change, because the vector it comes from ends with
    // this call.
    for (auto& change : changes)
        post.others.emplace_back(change.first, [made, apply = change.second](std::uint64_t nonce) {
            return made(nonce, apply);
        });
    return post;
}

TEST_F(repeated_posts, a_row_is_the_same_post_only_in_every_stored_field)
{
    // One timestamp per row of the table: the room takes 90'001, the channel 90'002 and so on, one
    // value serving the first post, its repeat and all its others.
    std::uint64_t stamp = 90'000;
    // Replaces the list of mentions with one of Bo at position 0, made anew for each request. The
    // first posts that use it mention nobody, so the words stay equal and only the mention
    // differs. The generic parameter lets all four kinds of text share it.
    const auto mentioning_bo = [this](auto& r) { r.mentions = {std::make_shared<mention_data>(0, b_id)}; };
    const one_row_post posts[] = {
        posts_of<room_add_request>(
            "room", "room", [&](auto& r) { return ask_for(a, r, &room_add_response::room_id); },
            [&](auto& r) {
                // The others of this room include a cleared description and a social_id set where
                // the first had none, besides plain replacements. A field that goes from set to
                // empty, or from empty to set, must count as a difference just as "d" against
                // "other" does.
                r.channel_id = channel_id;
                r.name = "first";
                r.room_type = 1;
                presented(r);
            },
            presented_otherwise<room_add_request>({{"another type", [](auto& r) { r.room_type = 2; }},
                                                   {"no description", [](auto& r) { r.description.clear(); }},
                                                   {"a social id", [](auto& r) { r.social_id = 9; }}})),
        posts_of<channel_add_request>(
            "channel", "channel", [&](auto& r) { return ask_for(a, r, &channel_add_response::channel_id); },
            [](auto& r) {
                // Besides the shared changes the glyph is also cleared: an empty glyph against "g"
                // is a difference and must not be read as "not given, so do not compare".
                r.name = "first";
                presented(r);
            },
            presented_otherwise<channel_add_request>({{"no glyph", [](auto& r) { r.glyph.clear(); }}})),
        posts_of<note_add_request>(
            "note", "note", [&](auto& r) { return ask_for(a, r, &note_add_response::note_id); },
            [](auto& r) {
                // Two of the others fill fields this post leaves at their defaults, the social id
                // and the signature. Fields the first post does not mention are therefore part of
                // the comparison too.
                r.name = "first";
                r.text = "first text";
                presented(r);
            },
            presented_otherwise<note_add_request>(
                {{"a social id", [](auto& r) { r.social_id = 9; }},
                 {"a signature", [](auto& r) { r.signature = std::string(64, 's'); }}})),
        posts_of<server_add_role_request>(
            "role", "role", [&](auto& r) { return ask_for(a, r, &server_add_role_response::role_id); },
            [](auto& r) {
                // The other permissions are 0x3 against 0x1, a set that contains the first one:
                // only equality makes the same post, not inclusion. The visible flag and the two
                // sizes are left at their defaults here and set in the others.
                r.name = "first";
                r.color = 5;
                r.rank = 3;
                r.permissions = 0x1;
            },
            {{"another color", [](auto& r) { r.color = 6; }},
             {"another rank", [](auto& r) { r.rank = 4; }},
             {"other permissions", [](auto& r) { r.permissions = 0x3; }},
             {"visible", [](auto& r) { r.set_flag(server_add_role_request::flag_visible, true); }},
             {"a message size", [](auto& r) { r.message_size = 100; }},
             {"an attachment size", [](auto& r) { r.attachment_size = 100; }}}),
        posts_of<room_add_text_request>(
            "room text", "room_text", [&](auto& r) { return ask_for(a, r, &room_add_text_response::text_id); },
            [&](auto& r) {
                // The words and the place stay the same in all the others; only a flag or a
                // mention differs, so comparing the text alone would not be enough.
                r.channel_id = channel_id;
                r.room_id = room_id;
                r.text = "first text";
            },
            {{"urgent", [](auto& r) { r.set_flag(room_add_text_request::flag_urgent, true); }},
             {"anonymous", [](auto& r) { r.set_flag(room_add_text_request::flag_anonymous, true); }},
             {"a mention", mentioning_bo}}),
        posts_of<server_add_text_request>(
            "server text", "server_text", [&](auto& r) { return ask_for(a, r, &server_add_text_response::text_id); },
            [](auto& r) { r.text = "first text"; },
            {{"a cipher key", [](auto& r) { r.cipher_key = "k"; }},
             {"a cipher text", [](auto& r) { r.cipher_text = "c"; }},
             {"a mention", mentioning_bo}}),
        posts_of<user_add_text_request>(
            "direct text", "user_text", [&](auto& r) { return ask_for(a, r, &user_add_text_response::text_id); },
            [&](auto& r) {
                // A direct text carries key material for two copies, the author's and the
                // receiver's. The others alter one side at a time, so a check that read only the
                // author's copy would miss two of them.
                r.user_id = b_id;
                r.text = "first text";
            },
            {{"urgent", [](auto& r) { r.set_flag(user_add_text_request::flag_urgent, true); }},
             {"key material of its own copy", [](auto& r) { r.cipher_key = "k"; }},
             {"key material of the receiver's copy", [](auto& r) { r.user_cipher_key = "k"; }},
             {"a cipher text of the receiver's copy", [](auto& r) { r.user_cipher_text = "c"; }},
             {"a mention", mentioning_bo}}),
        posts_of<quantum_add_text_request>(
            "quantum text", "quantum_text", [&](auto& r) { return ask_for(a, r, &quantum_add_text_response::text_id); },
            [&](auto& r) {
                r.quantum_id = quantum_id;
                r.text = "first text";
            },
            {{"urgent", [](auto& r) { r.set_flag(quantum_add_text_request::flag_urgent, true); }},
             {"a mention", mentioning_bo}}),
        // 32-bit values from 2^31 up (an opaque color) are kept as negative integers.
        posts_of<room_add_request>(
            "room of a wide color", "room", [&](auto& r) { return ask_for(a, r, &room_add_response::room_id); },
            [&](auto& r) {
                // 0xFF112233 is 4279312947 unsigned, and as a signed 32-bit integer -15654349. A
                // comparison of the request's unsigned value with the stored negative one must
                // bring both to the same form, or the exact repeat would be refused as another
                // post. The other color is one more, -15654348 when stored, and must still be told
                // apart.
                r.channel_id = channel_id;
                r.name = "wide";
                r.room_type = 1;
                r.color = wide_color;
                r.rank = wide_color;
            },
            {{"another wide color", [](auto& r) { r.color = wide_color + 1; }}}),
        posts_of<channel_add_request>(
            "channel of a wide color", "channel",
            [&](auto& r) { return ask_for(a, r, &channel_add_response::channel_id); },
            [](auto& r) {
                r.name = "wide";
                r.color = wide_color;
            },
            {{"another wide color", [](auto& r) { r.color = wide_color + 1; }}}),
        posts_of<note_add_request>(
            "note of a wide color", "note", [&](auto& r) { return ask_for(a, r, &note_add_response::note_id); },
            [](auto& r) {
                r.name = "wide";
                r.color = wide_color;
            },
            {{"another wide color", [](auto& r) { r.color = wide_color + 1; }}}),
        posts_of<server_add_role_request>(
            "role of a wide color", "role", [&](auto& r) { return ask_for(a, r, &server_add_role_response::role_id); },
            [](auto& r) {
                // The same signed and unsigned question for a role, whose color is the only wide
                // value here; its rank stays at the default.
                r.name = "wide";
                r.color = wide_color;
            },
            {{"another wide color", [](auto& r) { r.color = wide_color + 1; }}}),
        posts_of<room_add_text_request>(
            "room text with a mention at a wide position", "room_text",
            [&](auto& r) { return ask_for(a, r, &room_add_text_response::text_id); },
            [&](auto& r) {
                // The wide value is now the position of a mention, which is compared along with
                // the user mentioned: the other post mentions Bo too, one position further on.
                r.channel_id = channel_id;
                r.room_id = room_id;
                r.text = "wide";
                r.mentions = {std::make_shared<mention_data>(wide_color, b_id)};
            },
            {{"another wide position",
              [&](auto& r) { r.mentions = {std::make_shared<mention_data>(wide_color + 1, b_id)}; }}}),
    };
    for (const auto& post : posts) {
        SCOPED_TRACE(post.name);
        const std::uint64_t nonce = ++stamp;
        const std::string count = std::string("SELECT COUNT(*) FROM ") + post.rows;
        // The steps match those of the other table: first post, repeat, others, row count. One
        // timestamp serves a whole row, so the refusals must not disturb the stored post either.
        const sent first = post.same(nonce);
        ASSERT_EQ(first.status, 0);
        ASSERT_NE(first.id, 0u);
        const std::string stored = value(count);
        const sent again = post.same(nonce);
        EXPECT_EQ(again.status, 0);
        EXPECT_EQ(again.id, first.id) << "the same post: its first id";
        for (const auto& [what, other] : post.others) {
            SCOPED_TRACE(what);
            const sent refused = other(nonce);
            EXPECT_EQ(refused.status, 2) << "another post under the timestamp";
            EXPECT_EQ(refused.id, 0u);
        }
        EXPECT_EQ(value(count), stored) << "nothing stored";
        // Asked once after all the refusals of the row: had any of them left the connection out of
        // step, this request would not be answered properly.
        EXPECT_TRUE(a.reads_requests());
    }
}

// One attachment of a post: its bytes under that name, announcing that size (0: the bytes'
// own) and, where the header has them, that key material for each copy.
struct attachment
{
    // The actual content; its digest is always the one sent, whatever lengths are announced below.
    std::string content;
    std::string name = "a.bin";
    // Announced apart from the real length so that a test can state a wrong one: 299 for 300 bytes
    // makes another post although name and digest are equal. As 0 means the real length, a size of
    // 0 itself cannot be announced for a content that is not empty.
    std::uint64_t size = 0;
    // Goes out only with headers that have the field; for other kinds of text both keys are
    // dropped without notice.
    std::string key;
    std::string receiver_key;
    // The bytes it announces to send (0: the bytes' own length).
    std::uint64_t upload_size = 0;
    std::uint32_t height = 0;
};

// What a text posted with attachments was answered: the first answer, each header's status,
// the bytes the server asked for, and the final answer (status -1 when none came).
struct attached_answer
{
    // Filled in as far as the exchange got. Whatever the server never reached keeps its default,
    // so a post refused at a header has a final status of -1 and as many header statuses as
    // headers were answered.
    sent opening;
    std::vector<int> headers;
    std::uint64_t bytes_asked = 0;
    sent final;
};

// Plays a client's whole side of a text with attachments: the text request, then for each file its
// header and the bytes asked for, then the closing answer. It stops at the first refusal or
// missing answer and returns what it has seen so far.
template <class Response, class Header, class FileResponse, class Request>
attached_answer post_attached(test::text_client& client, Request post, std::uint64_t nonce,
                              const std::vector<attachment>& files)
{
    attached_answer seen;
    // Set on the copy: a copied message is stamped anew.
    post.id = 1;
    post.timestamp = nonce;
    post.files = static_cast<std::uint32_t>(files.size());
    const auto opening = client.ask<Response>(post);
    if (!opening)
        return seen;
    seen.opening = {code(opening->status), opening->text_id};
    // Status 0 with id 0 is the answer that invites the headers. A refusal ends the exchange here,
    // and so does an id, which means that the server has settled the post without waiting for
    // attachments.
    if (opening->status != data_status::none || opening->text_id != 0)
        return seen;
    for (const auto& file : files) {
        auto header = test::header_in_place_of<Header>(post);
        header.hash = test::sha512(file.content);
        header.name = file.name;
        // Two separate lengths go out: the size of the file and the bytes announced for sending.
        // By default both equal the content's length, and a test can falsify either alone.
        header.size = file.size != 0 ? file.size : file.content.size();
        header.upload_size = file.upload_size != 0 ? file.upload_size : file.content.size();
        header.height = file.height;
        // Not every header type has the key fields. The requires test is settled at compile time,
        // so one function serves keyed and unkeyed texts.
        if constexpr (requires { header.cipher_key; })
            header.cipher_key = file.key;
        if constexpr (requires { header.user_cipher_key; })
            header.user_cipher_key = file.receiver_key;
        auto asked = client.ask<FileResponse>(header);
        // A remaining of 0 means that no bytes are wanted, and the header's answer is then final.
        // Otherwise bytes go out and a second answer follows.
        if (asked && asked->status == data_status::none && asked->remaining != 0) {
            // The server may ask for less than the whole, in which case the tail of the content is
            // sent: for 300 bytes with 100 remaining, sending starts at offset 200, and with 300
            // remaining at 0. The sum is what lets a test prove that not one byte was requested.
            seen.bytes_asked += asked->remaining;
            // More than the content holds (an announced length of other bytes): filler, which
            // its digest refuses.
            if (asked->remaining > file.content.size())
                client.send(std::string(asked->remaining, '\0'));
            else
                client.send(std::string_view(file.content).substr(file.content.size() - asked->remaining));
            // The answer after the bytes replaces the one that asked for them, so the status
            // recorded below tells whether the content was accepted.
            asked = client.read_as<FileResponse>();
        }
        // One status per header sent, the refusing one last. A caller can therefore look at
        // headers.back() to see why the exchange ended.
        seen.headers.push_back(asked ? code(asked->status) : -1);
        if (!asked || asked->status != data_status::none)
            return seen;
    }
    // Read without asking: the closing answer belongs to the text request sent at the start and
    // comes once the last attachment is done.
    const auto final = client.read_as<Response>();
    seen.final = final ? sent{code(final->status), final->text_id} : sent{};
    return seen;
}

// Pictures posted with an empty caption, one each, under one timestamp: only the same
// attachments (name, size, digest and key material) make the same post, answered with its
// first id and asked for no byte, as its caller holds the content. Any other is refused with
// 2 at its header, before a byte of it, and stores nothing.
TEST_F(repeated_posts, a_text_is_the_same_post_only_with_the_same_attachments)
{
    std::uint64_t stamp = 95'000;
    using post_function = std::function<attached_answer(std::uint64_t nonce, const std::vector<attachment>&)>;
    user_add_text_request to_bo;
    to_bo.user_id = b_id;
    room_add_text_request to_room;
    to_room.channel_id = channel_id;
    to_room.room_id = room_id;
    quantum_add_text_request to_quantum;
    to_quantum.quantum_id = quantum_id;
    // The last three parameters are empty tags whose only use is their type, since a generic
    // lambda called this way cannot be given template arguments directly. The request is captured
    // by copy, so each sending starts from the same unstamped request.
    const auto poster = [this](auto request, auto response, auto header, auto file_response) -> post_function {
        using Response = typename decltype(response)::type;
        using Header = typename decltype(header)::type;
        using FileResponse = typename decltype(file_response)::type;
        return [this, request](std::uint64_t nonce, const std::vector<attachment>& files) {
            return post_attached<Response, Header, FileResponse>(a, request, nonce, files);
        };
    };
    const struct
    {
        const char* name;
        // Texts and attachments are counted in separate tables, so a refused post that left only
        // an attachment row behind would be noticed too.
        const char* rows;
        const char* file_rows;
        post_function post;
        // Whether its headers carry key material.
        bool keyed;
    } areas[] = {
        {"direct text", "user_text", "user_text_file",
         poster(to_bo, std::type_identity<user_add_text_response>{}, std::type_identity<user_add_text_file_request>{},
                std::type_identity<user_add_text_file_response>{}),
         true},
        {"room text", "room_text", "room_text_file",
         poster(to_room, std::type_identity<room_add_text_response>{}, std::type_identity<room_add_text_file_request>{},
                std::type_identity<room_add_text_file_response>{}),
         false},
        {"server text", "server_text", "server_text_file",
         poster(server_add_text_request{}, std::type_identity<server_add_text_response>{},
                std::type_identity<server_add_text_file_request>{},
                std::type_identity<server_add_text_file_response>{}),
         true},
        {"quantum text", "quantum_text", "quantum_text_file",
         poster(to_quantum, std::type_identity<quantum_add_text_response>{},
                std::type_identity<quantum_add_text_file_request>{},
                std::type_identity<quantum_add_text_file_response>{}),
         false},
    };
    // Each area takes four letters, for the picture, the other picture, the second and the tall
    // one: 'a' to 'd' for direct texts, 'e' to 'h' for room texts, up to 'p' for the last. No area
    // reuses a seed of an earlier one.
    char seed = 'a';
    for (const auto& area : areas) {
        SCOPED_TRACE(area.name);
        // The base that the variants below copy, each altering one property. Both keys are set in
        // every area, even where the header has no place for them.
        const attachment picture{.content = test::file_bytes(300, seed++), .key = "k1", .receiver_key = "k2"};
        attachment other_picture = picture;
        other_picture.content = test::file_bytes(300, seed++);
        attachment other_name = picture;
        other_name.name = "b.bin";
        // Announces 299 for the 300 bytes while name, digest and upload length stay those of the
        // first post.
        attachment other_size = picture;
        other_size.size = picture.content.size() - 1;
        attachment other_key = picture;
        other_key.key = "k3";
        attachment other_receiver_key = picture;
        other_receiver_key.receiver_key = "k3";
        // Announces 1300 bytes to send for a content of 300. Size, name and digest all match the
        // stored attachment, yet the post must be refused at the header and not asked for the
        // extra 1000 bytes.
        attachment longer_upload = picture;
        longer_upload.upload_size = picture.content.size() + 1000;
        const attachment second{.content = test::file_bytes(300, seed++), .key = "k4", .receiver_key = "k5"};
        // A content of its own, with a height past the signed 32-bit range. The repeat must match
        // the stored height, and one more must not, as with the wide colors.
        attachment tall = picture;
        tall.content = test::file_bytes(300, seed++);
        tall.height = wide_color;
        attachment taller = tall;
        taller.height = wide_color + 1;
        struct other
        {
            const char* name;
            std::vector<attachment> files;
        };
        struct posted
        {
            const char* name;
            std::vector<attachment> files;
            std::vector<other> others;
        };
        std::vector<other> one_others = {{"another picture", {other_picture}},
                                         {"another name", {other_name}},
                                         {"another size", {other_size}},
                                         {"its bytes announced longer", {longer_upload}}};
        // Added only where the header carries the key. Elsewhere the altered key would never be
        // sent, the post would be the same one, and expecting a refusal would be wrong.
        if (area.keyed)
            one_others.push_back({"other key material", {other_key}});
        // The names are compared as string views, since comparing two const char pointers would
        // compare addresses. Only the direct text gets a row for the receiver's key.
        if (area.keyed && std::string_view(area.name) == "direct text")
            one_others.push_back({"other key material for the receiver", {other_receiver_key}});
        // With two pictures, order counts as well. For the pair whose second picture differs, the
        // first header matches and gets 0, and the refusal can only come at the second header, so
        // headers ends in 2 after a 0.
        const posted posts[] = {
            {"one picture", {picture}, one_others},
            {"two pictures",
             {picture, second},
             {{"the two in the other order", {second, picture}}, {"another second picture", {picture, other_picture}}}},
            {"a picture of a height past 2^31", {tall}, {{"another height", {taller}}}},
        };
        for (const auto& post : posts) {
            SCOPED_TRACE(post.name);
            const std::uint64_t nonce = ++stamp;
            const auto first = area.post(nonce, post.files);
            ASSERT_EQ(first.final.status, 0);
            ASSERT_NE(first.final.id, 0u);
            const std::string texts = value(std::string("SELECT COUNT(*) FROM ") + area.rows);
            const std::string files = value(std::string("SELECT COUNT(*) FROM ") + area.file_rows);

            // The opening cannot yet recognise the repeat, because the attachments are not known
            // before their headers. So it answers id 0, each header gets 0 with nothing to send,
            // and only the closing answer names the first id. For two pictures the expected
            // headers are {0, 0}.
            const auto again = area.post(nonce, post.files);
            EXPECT_EQ(again.opening.status, 0);
            EXPECT_EQ(again.opening.id, 0u) << "its attachments are compared where their headers are read";
            EXPECT_EQ(again.headers, std::vector<int>(post.files.size(), 0));
            EXPECT_EQ(again.bytes_asked, 0u) << "the caller holds the content";
            EXPECT_EQ(again.final.status, 0);
            EXPECT_EQ(again.final.id, first.final.id) << "the same post: its first id";

            for (const auto& [what, attachments] : post.others) {
                SCOPED_TRACE(what);
                const auto refused = area.post(nonce, attachments);
                // A refusal may come in either of two places: in the opening answer, or after an
                // inviting opening at the last header that was answered. The check then demands a
                // 2 in whichever place applies.
                const bool at_header = refused.opening.status == 0 && refused.opening.id == 0;
                EXPECT_TRUE(at_header ? !refused.headers.empty() && refused.headers.back() == 2
                                      : refused.opening.status == 2)
                    << "another post under the timestamp";
                EXPECT_NE(refused.opening.id, first.final.id);
                EXPECT_EQ(refused.bytes_asked, 0u) << "refused before a byte of it";
                // post_attached returns at the refusal without reading a closing answer, so the
                // default -1 must still be there.
                EXPECT_EQ(refused.final.status, -1);
                EXPECT_TRUE(a.reads_requests());
            }
            // Counted after the repeat and every refusal, so neither may have added a text or an
            // attachment.
            EXPECT_EQ(value(std::string("SELECT COUNT(*) FROM ") + area.rows), texts) << "nothing stored";
            EXPECT_EQ(value(std::string("SELECT COUNT(*) FROM ") + area.file_rows), files) << "nothing stored";
        }
    }
}

// The client can send another attachment under a taken timestamp in a loop: the refusal of
// its header is a conflict of the client's, and its line is bounded like any refusal's.
TEST_F(repeated_posts, an_attachment_refused_under_a_taken_timestamp_logs_a_bounded_line)
{
    room_add_text_request to_room;
    to_room.channel_id = channel_id;
    to_room.room_id = room_id;
    // The timestamp is fixed at 99'000 and only the content varies, so after the first call with
    // another content every further one meets a taken timestamp.
    const auto post = [&](const std::string& content) {
        return post_attached<room_add_text_response, room_add_text_file_request, room_add_text_file_response>(
            a, to_room, 99'000, {{.content = content}});
    };
    ASSERT_EQ(post(test::file_bytes(200, 'a')).final.status, 0);
    // Taken from the limit itself, so the test holds for whatever limit is set. Five refusals
    // beyond it make the number of held back lines known.
    const std::size_t burst = log_bounds::lines_per_period;
    // Asserting exactly one header status of 2 each time keeps the count exact: a request that
    // failed otherwise would not write the line counted below.
    for (std::size_t i = 0; i < burst + 5; ++i)
        ASSERT_EQ(post(test::file_bytes(200, 'b')).headers, std::vector<int>{2});
    // The server is stopped before its log is read, so that the closing line about held back lines
    // is there to be counted.
    stop_server();
    const std::string errors = log_text("error");
    // The two patterns cannot match the same line: a written refusal has " (" after the command's
    // name, the summary has a colon there.
    EXPECT_EQ(test::count_of(errors, "Exception in room_add_text_command ("), burst) << errors;
    EXPECT_EQ(test::count_of(errors, "Exception in room_add_text_command: 5 more lines held back"), 1u) << errors;
}

// Another post of Al's written under the timestamp after the checks passed, before the change
// (the frame's hook writes it on the server strand, where the change asks once more): the
// change finds it and refuses with 2, storing nothing, and writes the refusal's bounded line as
// every other refusal does.
TEST_F(repeated_posts, another_post_found_on_the_server_strand_logs_a_bounded_line)
{
    std::uint64_t stamp = 100'000;
    const std::string al = id(a_id);
    const struct
    {
        // Used in two ways: it must equal the name the change hook is given, or the racing row
        // would never be written, and it is the key under which refusals are counted.
        const char* command;
        const char* rows;
        std::function<int(std::uint64_t nonce)> send;
        // Another post of Al's under the nonce, as a concurrent request of Al's would write it.
        std::function<std::string(std::uint64_t nonce)> raced;
    } areas[] = {
        {"user_add_text_command", "user_text",
         [&](std::uint64_t nonce) {
             // Quoted id 0 with change::none gives a plain first text without a quote, and
             // text_post fills in the id and the timestamp.
             user_add_text_request text;
             text.user_id = b_id;
             return text_post<user_add_text_response>(a, text, change::none, nonce, 0).status;
         },
         [&](std::uint64_t nonce) {
             // The racing row has the same owner and nonce as the request but other words, so the
             // change must take it for another post and not answer with its id.
             return "INSERT INTO user_text(owner_id, user_id, created, nonce, sent, text) VALUES(" + al + ", " +
                    id(b_id) + ", 1, " + id(nonce) + ", 1, 'raced')";
         }},
        {"room_add_text_command", "room_text",
         [&](std::uint64_t nonce) {
             room_add_text_request text;
             text.channel_id = channel_id;
             text.room_id = room_id;
             return text_post<room_add_text_response>(a, text, change::none, nonce, 0).status;
         },
         [&](std::uint64_t nonce) {
             return "INSERT INTO room_text(owner_id, room_id, created, nonce, text) VALUES(" + al + ", " +
                    id(room_id) + ", 1, " + id(nonce) + ", 'raced')";
         }},
        {"quantum_add_text_command", "quantum_text",
         [&](std::uint64_t nonce) {
             quantum_add_text_request text;
             text.quantum_id = quantum_id;
             return text_post<quantum_add_text_response>(a, text, change::none, nonce, 0).status;
         },
         [&](std::uint64_t nonce) {
             return "INSERT INTO quantum_text(owner_id, quantum_id, created, nonce, text) VALUES(" + al + ", " +
                    id(quantum_id) + ", 1, " + id(nonce) + ", 'raced')";
         }},
        {"server_add_text_command", "server_text",
         [&](std::uint64_t nonce) {
             server_add_text_request text;
             text.id = 1;
             text.timestamp = nonce;
             text.text = "first text";
             return ask_for(a, text, &server_add_text_response::text_id).status;
         },
         [&](std::uint64_t nonce) {
             return "INSERT INTO server_text(owner_id, created, nonce, text) VALUES(" + al + ", 1, " + id(nonce) +
                    ", 'raced')";
         }},
        {"note_add_command", "note",
         [&](std::uint64_t nonce) {
             note_add_request note;
             note.id = 1;
             note.timestamp = nonce;
             note.name = "first";
             return ask_for(a, note, &note_add_response::note_id).status;
         },
         [&](std::uint64_t nonce) {
             return "INSERT INTO note(owner_id, created, nonce, name) VALUES(" + al + ", 1, " + id(nonce) +
                    ", 'raced')";
         }},
        {"room_add_command", "room",
         [&](std::uint64_t nonce) {
             room_add_request room;
             room.id = 1;
             room.timestamp = nonce;
             room.channel_id = channel_id;
             room.name = "first";
             room.room_type = 1;
             return ask_for(a, room, &room_add_response::room_id).status;
         },
         [&](std::uint64_t nonce) {
             return "INSERT INTO room(channel_id, owner_id, created, nonce, name) VALUES(" + id(channel_id) + ", " +
                    al + ", 1, " + id(nonce) + ", 'raced')";
         }},
        {"channel_add_command", "channel",
         [&](std::uint64_t nonce) {
             channel_add_request channel;
             channel.id = 1;
             channel.timestamp = nonce;
             channel.name = "first";
             return ask_for(a, channel, &channel_add_response::channel_id).status;
         },
         [&](std::uint64_t nonce) {
             return "INSERT INTO channel(owner_id, created, nonce, name) VALUES(" + al + ", 1, " + id(nonce) +
                    ", 'raced')";
         }},
        {"server_add_role_command", "role",
         [&](std::uint64_t nonce) {
             server_add_role_request role;
             role.id = 1;
             role.timestamp = nonce;
             // The nonce is part of both role names, this one and the racing one, so neither
             // clashes by name with a role of another round and the timestamp remains the only
             // conflict.
             role.name = "first " + id(nonce);
             return ask_for(a, role, &server_add_role_response::role_id).status;
         },
         [&](std::uint64_t nonce) {
             return "INSERT INTO role(owner_id, created, nonce, name, permissions, visible) VALUES(" + al + ", 1, " +
                    id(nonce) + ", 'raced " + id(nonce) + "', 0, 1)";
         }},
    };
    // Clears the hook however the test is left, by a failed assertion or an exception too. The
    // hook refers to local variables of the loop and must not be called once they are gone.
    struct unhooked
    {
        ~unhooked() { frame::set_change_hook({}); }
    } unhook;
    // Two more refusals than the limit for each command, so that every command reaches the point
    // where lines are held back.
    const std::size_t each = log_bounds::lines_per_period + 2;
    std::map<std::string, std::size_t> refusals;
    for (const auto& area : areas) {
        SCOPED_TRACE(area.command);
        for (std::size_t i = 0; i < each; ++i) {
            const std::uint64_t nonce = ++stamp;
            const std::string raced = area.raced(nonce);
            // The hook may be called for any command's change, so it acts only on the one under
            // test. By then the request has passed its earlier checks, and the row appears just
            // before the change looks again.
            frame::set_change_hook([&](const char* name) {
                if (std::string_view(name) == area.command)
                    run(raced);
            });
            EXPECT_EQ(area.send(nonce), 2) << "another post under the timestamp";
            // Taken off before the checks below, so no later request meets it, and before raced,
            // which it refers to, goes out of scope at the end of the round.
            frame::set_change_hook({});
            EXPECT_TRUE(a.reads_requests());
            // Limited to this round's nonce: exactly one row means that the racing post is there
            // and Al's own was not stored beside it.
            EXPECT_EQ(value(std::string("SELECT COUNT(*) FROM ") + area.rows + " WHERE nonce = " + id(nonce)), "1")
                << "only the other post";
        }
        refusals[area.command] += each;
    }
    // The counts passed are all the refusals made, the ones beyond the limit included.
    expect_refusals_bounded("error", "Exception", "Al", refusals);
}

// A direct text's key holds the conversation from either side: the copy Al received of Bo's
// text under a timestamp is no post of Al's, and neither is a copy Bo keeps under it after Al
// removed its own. Al's text under that timestamp is another post, refused with 2; nothing is
// stored or delivered, and no failure of the server's is logged.
TEST_F(repeated_posts, a_received_copy_is_never_the_callers_post)
{
    // Both sides send the same words, so the text cannot tell the two posts apart. Only the author
    // does, and that is what must lead to the refusal.
    const auto text_to = [](test::text_client& from, std::uint64_t to, std::uint64_t nonce) {
        user_add_text_request text;
        text.id = 1;
        text.timestamp = nonce;
        text.user_id = to;
        text.text = "the same words";
        return ask_for(from, text, &user_add_text_response::text_id);
    };
    const struct
    {
        const char* name;
        // Al's received copy of Bo's text is removed first.
        bool removed;
    } rows[] = {{"Al's copy of Bo's text", false}, {"Bo's own copy, Al's removed", true}};
    std::uint64_t nonce = 97'000;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        ++nonce;
        const sent bos = text_to(b, a_id, nonce);
        ASSERT_EQ(bos.status, 0);
        // Al's copy is found by Al as owner, Bo as the other side and Bo's timestamp, which shows
        // that a received copy keeps the sender's nonce.
        const std::string al_copy = value("SELECT id FROM user_text WHERE owner_id = " + id(a_id) +
                                          " AND user_id = " + id(b_id) + " AND nonce = " + id(nonce));
        // Removes only Al's row. Bo's own copy stays, so the timestamp is still taken in this
        // conversation although Al has nothing left under it.
        if (row.removed)
            run("DELETE FROM user_text WHERE id = " + al_copy);
        // Counted after the removal, so the deleted row does not distort the comparison.
        const std::string stored = value("SELECT COUNT(*) FROM user_text");
        const sent als = text_to(a, b_id, nonce);
        EXPECT_EQ(als.status, 2);
        EXPECT_EQ(als.id, 0u);
        // Answering with the received copy's id would claim that Al had written Bo's text. The
        // check adds to the one above that this very id is not returned.
        EXPECT_NE(id(als.id), al_copy);
        EXPECT_EQ(value("SELECT COUNT(*) FROM user_text"), stored) << "nothing stored";
        EXPECT_TRUE(a.reads_requests());
    }
    settle();
    // The clash must be found by asking, not by letting the insert run into the table's key: that
    // would also store nothing but would leave a database failure in the log.
    EXPECT_EQ(test::count_of(log_text("error"), "constraint failed"), 0u) << log_text("error");
}

} // namespace
} // namespace tav
