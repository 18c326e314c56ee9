// A timestamp names one post of its author in every area that keys its posts by it: the same
// post sent again (its answer lost) gets its first id and is stored once; any other post under
// that timestamp is refused with 2 and stores nothing, so that its client stamps it anew.
#include "command/every_area_fixture.h"

#include "message/channel/channel_add_request.h"
#include "message/channel/channel_fieldless_messages.h"
#include "message/note/note_add_request.h"
#include "message/note/note_fieldless_messages.h"
#include "message/quantum/quantum_add_text_request.h"
#include "message/quantum/quantum_fieldless_messages.h"
#include "message/room/room_add_request.h"
#include "message/room/room_add_text_request.h"
#include "message/room/room_fieldless_messages.h"
#include "message/server/server_add_role_request.h"
#include "message/user/user_add_text_request.h"
#include "message/user/user_fieldless_messages.h"

#include <functional>
#include <vector>

namespace tav {
namespace {

// A post's answer: its status (-1 for none) and the id it names.
struct sent
{
    int status = -1;
    std::uint64_t id = 0;
};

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
    void SetUp() override
    {
        every_area_fixture::SetUp();
        other_channel_id = insert("INSERT INTO channel(owner_id, created, name) VALUES(" + id(admin_id) + ", 1, 'd')");
    }

    std::uint64_t other_channel_id = 0;
};

// What another post under the timestamp changes of the first one.
enum class change
{
    none,
    text,
    quote,
    no_quote,
    attachment,
    place,
    name,
    kind,
};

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
    post.id = 1;
    post.timestamp = nonce;
    post.text = what == change::text ? "second, other text" : "first text";
    post.quoted_id = what == change::no_quote ? 0 : quoted;
    post.files = what == change::attachment ? 1 : 0;
    return ask_for(client, post, &Response::text_id);
}

TEST_F(repeated_posts, a_timestamp_answers_only_its_own_post_again)
{
    std::uint64_t stamp = 70'000;
    // Texts a post may quote, each posted under a timestamp of its own.
    user_add_text_request to_bo;
    to_bo.user_id = b_id;
    room_add_text_request to_room;
    to_room.channel_id = channel_id;
    to_room.room_id = room_id;
    quantum_add_text_request to_quantum;
    to_quantum.quantum_id = quantum_id;
    const auto direct = [&](change what, std::uint64_t nonce, std::uint64_t quoted) {
        return text_post<user_add_text_response>(a, to_bo, what, nonce, quoted);
    };
    const auto in_room = [&](change what, std::uint64_t nonce, std::uint64_t quoted) {
        return text_post<room_add_text_response>(a, to_room, what, nonce, quoted);
    };
    const auto in_quantum = [&](change what, std::uint64_t nonce, std::uint64_t quoted) {
        return text_post<quantum_add_text_response>(a, to_quantum, what, nonce, quoted);
    };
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
        const char* rows;
        // What each other post under the timestamp changes.
        std::vector<change> others;
        std::function<sent(change, std::uint64_t nonce)> send;
        // The text the first post quotes, removed before it is sent once more (0: none).
        std::uint64_t quote;
        const char* remove_quote;
    } areas[] = {
        {"direct text", "user_text",
         {change::text, change::quote, change::no_quote, change::attachment},
         [&](change what, std::uint64_t nonce) {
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
    for (const auto& area : areas) {
        SCOPED_TRACE(area.name);
        const std::uint64_t nonce = ++stamp;
        const std::string count = std::string("SELECT COUNT(*) FROM ") + area.rows;
        const sent first = area.send(change::none, nonce);
        ASSERT_EQ(first.status, 0);
        ASSERT_NE(first.id, 0u);
        const std::string stored = value(count);

        const sent again = area.send(change::none, nonce);
        EXPECT_EQ(again.status, 0);
        EXPECT_EQ(again.id, first.id) << "the same post: its first id";
        for (const change other : area.others) {
            SCOPED_TRACE(named(other));
            const sent refused = area.send(other, nonce);
            EXPECT_EQ(refused.status, 2) << "another post under the timestamp";
            EXPECT_EQ(refused.id, 0u);
            EXPECT_TRUE(a.reads_requests());
        }
        EXPECT_EQ(value(count), stored) << "nothing stored";

        // Its quote removed since, the same post still gets its id.
        if (area.quote != 0) {
            run(area.remove_quote + id(area.quote));
            const sent late = area.send(change::none, nonce);
            EXPECT_EQ(late.status, 0);
            EXPECT_EQ(late.id, first.id);
        }
    }
}

} // namespace
} // namespace tav
