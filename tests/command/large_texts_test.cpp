// Large texts in every area that pages them: a window that outgrows one frame is cut to what
// fits and the next page goes on from the last id received; a page around an anchor keeps the
// anchor and the texts nearest to it; and a text at the bound that quotes another at the bound
// is read whole, on a page and alone, while a text past the bound is never stored.
#include "command/every_area_fixture.h"

#include "command/text_checks.h"
#include "crypto/dilithium_component.h"
#include "message/quantum/quantum_add_text_request.h"
#include "message/quantum/quantum_fieldless_messages.h"
#include "message/quantum/quantum_get_text_response.h"
#include "message/quantum/quantum_get_texts_request.h"
#include "message/quantum/quantum_get_texts_response.h"
#include "message/room/room_add_text_request.h"
#include "message/room/room_fieldless_messages.h"
#include "message/room/room_get_text_response.h"
#include "message/room/room_get_texts_request.h"
#include "message/room/room_get_texts_response.h"
#include "message/server/server_get_text_response.h"
#include "message/server/server_get_texts_request.h"
#include "message/server/server_get_texts_response.h"
#include "message/text_data.h"
#include "message/user/user_add_text_request.h"
#include "message/user/user_fieldless_messages.h"
#include "message/user/user_get_text_response.h"
#include "message/user/user_get_texts_request.h"
#include "message/user/user_get_texts_response.h"

#include <algorithm>
#include <functional>
#include <vector>

namespace tav {
namespace {

constexpr std::uint8_t older = 1;
constexpr std::uint8_t newer = 2;
constexpr std::uint8_t around = 3;
constexpr std::size_t window = 16;

// An answer's status (-1 for none) and the texts it carries (a single read: none or one).
struct listing
{
    int status = -1;
    std::vector<std::shared_ptr<text_data>> texts;

    std::vector<std::uint64_t> ids() const
    {
        std::vector<std::uint64_t> found;
        for (const auto& text : texts)
            found.push_back(text ? text->id : 0);
        return found;
    }
};

// A text of the client's in the place `post` names, signed, quoting `quoted` where the area
// quotes: the answer's status and id.
template <class Response, class Request>
std::pair<int, std::uint64_t> signed_post(test::text_client& client, Request post, const std::string& text,
                                         std::uint64_t quoted)
{
    static std::uint64_t stamp = 80'000;
    post.id = 1;
    post.timestamp = ++stamp;
    post.text = text;
    post.signature = client.keys->get<dilithium_component>()->sign(text);
    if constexpr (requires { post.quoted_id; })
        post.quoted_id = quoted;
    const auto answer = client.ask<Response>(post);
    return {answer ? code(answer->status) : -1, answer ? answer->text_id : 0};
}

// A page of the place `request` names, in that direction (where the area has directions).
template <class Response, class Request>
listing page_of(test::text_client& client, Request request, std::uint8_t direction, std::uint64_t anchor)
{
    request.id = 1;
    request.text_id = anchor;
    if constexpr (requires { request.direction; })
        request.direction = direction;
    const auto answer = client.ask<Response>(request);
    return answer ? listing{code(answer->status), answer->texts} : listing{};
}

// One text of the place `request` names: none or one in the listing.
template <class Response, class Request>
listing one_of(test::text_client& client, Request request, std::uint64_t id)
{
    request.id = 1;
    request.text_id = id;
    const auto answer = client.ask<Response>(request);
    if (!answer)
        return {};
    listing found{code(answer->status), {}};
    if (answer->text)
        found.texts.push_back(answer->text);
    return found;
}

// Al posts and reads in every area; direct texts go to Bo.
class large_texts : public test::every_area_fixture
{
public:
    // One area's posts and reads, all on Al's side.
    struct area
    {
        const char* name;
        const char* table;
        // A text quoting `quoted` (0 for none), carrying as much beside its text as the area
        // stores (a signature, key material): the answer's status and id.
        std::function<std::pair<int, std::uint64_t>(test::text_client&, const std::string& text, std::uint64_t quoted)>
            post;
        std::function<listing(std::uint8_t direction, std::uint64_t anchor)> page;
        std::function<listing(std::uint64_t id)> read;
        // Server texts page older only.
        bool every_direction = true;
    };

    // The area whose requests are built from these, each naming its place.
    template <class PostResponse, class PageResponse, class OneResponse, class Post, class Page, class One>
    area area_of(const char* name, const char* table, const Post& post, const Page& page, const One& one,
                 bool every_direction = true)
    {
        return {name, table,
                [post](test::text_client& client, const std::string& text, std::uint64_t quoted) {
                    return signed_post<PostResponse>(client, post, text, quoted);
                },
                [this, page](std::uint8_t direction, std::uint64_t anchor) {
                    return page_of<PageResponse>(a, page, direction, anchor);
                },
                [this, one](std::uint64_t id) { return one_of<OneResponse>(a, one, id); }, every_direction};
    }

    std::vector<area> areas()
    {
        const std::string material(user_add_text_request::max_key_material_bytes, 'k');
        user_add_text_request to_bo;
        to_bo.user_id = b_id;
        to_bo.cipher_key = to_bo.cipher_text = to_bo.user_cipher_key = to_bo.user_cipher_text = material;
        user_get_texts_request bo_page;
        bo_page.user_id = b_id;
        user_get_text_request bo_text;
        bo_text.user_id = b_id;
        room_add_text_request to_room;
        room_get_texts_request room_page;
        room_get_text_request room_one;
        to_room.channel_id = room_page.channel_id = room_one.channel_id = channel_id;
        to_room.room_id = room_page.room_id = room_one.room_id = room_id;
        quantum_add_text_request to_quantum;
        quantum_get_texts_request quantum_page;
        quantum_get_text_request quantum_one;
        to_quantum.quantum_id = quantum_page.quantum_id = quantum_one.quantum_id = quantum_id;
        server_add_text_request to_server;
        to_server.cipher_key = to_server.cipher_text = material;

        return {
            area_of<user_add_text_response, user_get_texts_response, user_get_text_response>(
                "direct texts", "user_text", to_bo, bo_page, bo_text),
            area_of<room_add_text_response, room_get_texts_response, room_get_text_response>(
                "room texts", "room_text", to_room, room_page, room_one),
            area_of<quantum_add_text_response, quantum_get_texts_response, quantum_get_text_response>(
                "quantum texts", "quantum_text", to_quantum, quantum_page, quantum_one),
            area_of<server_add_text_response, server_get_texts_response, server_get_text_response>(
                "server texts", "server_text", to_server, server_get_texts_request{}, server_get_text_request{},
                false),
        };
    }
};

// Walks the pages from one end: each answered 0 and cut below a full window, together every id
// once, in the direction's order.
void expect_walk(const large_texts::area& area, std::uint8_t direction, const std::vector<std::uint64_t>& all)
{
    SCOPED_TRACE(direction == older ? "older" : "newer");
    std::vector<std::uint64_t> seen;
    std::uint64_t anchor = direction == older ? all.back() + 1 : 0;
    for (std::size_t round = 0; round <= all.size(); ++round) {
        const listing page = area.page(direction, anchor);
        ASSERT_EQ(page.status, 0);
        if (page.texts.empty())
            break;
        EXPECT_LT(page.texts.size(), window) << "a full window of these texts does not fit one frame";
        for (const auto id : page.ids())
            seen.push_back(id);
        anchor = seen.back();
    }
    std::vector<std::uint64_t> expected = all;
    if (direction == older)
        std::reverse(expected.begin(), expected.end());
    EXPECT_EQ(seen, expected);
}

// A page around `anchor` over the ids `all` (ascending): a run of them, cut below what the
// window would hold, that keeps the anchor when it is a text, and cut from its farther end
// first: as many texts older than the anchor as newer, or one more, unless a side ran out.
void expect_around(const large_texts::area& area, std::uint64_t anchor, const std::vector<std::uint64_t>& all)
{
    const listing page = area.page(around, anchor);
    ASSERT_EQ(page.status, 0);
    const auto ids = page.ids();
    ASSERT_FALSE(ids.empty());
    const auto start = std::find(all.begin(), all.end(), ids.front());
    ASSERT_NE(start, all.end());
    ASSERT_LE(ids.size(), static_cast<std::size_t>(all.end() - start));
    EXPECT_TRUE(std::equal(ids.begin(), ids.end(), start)) << "a run of the conversation, in order";

    const bool present = std::find(all.begin(), all.end(), anchor) != all.end();
    EXPECT_EQ(std::find(ids.begin(), ids.end(), anchor) != ids.end(), present);
    const auto below = [&](const auto& list) {
        return static_cast<std::size_t>(std::count_if(list.begin(), list.end(), [&](auto id) { return id < anchor; }));
    };
    const auto above = [&](const auto& list) {
        return static_cast<std::size_t>(std::count_if(list.begin(), list.end(), [&](auto id) { return id > anchor; }));
    };
    const std::size_t older_there = std::min(below(all), window);
    const std::size_t newer_there = std::min(above(all), window);
    EXPECT_LT(ids.size(), older_there + newer_there + (present ? 1 : 0)) << "the window does not fit one frame";
    const std::size_t older_kept = below(ids);
    const std::size_t newer_kept = above(ids);
    EXPECT_TRUE(older_kept == older_there || older_kept >= newer_kept) << older_kept << " older, " << newer_kept;
    EXPECT_TRUE(newer_kept == newer_there || newer_kept + 1 >= older_kept) << older_kept << " older, " << newer_kept;
}

TEST_F(large_texts, pages_that_outgrow_a_frame_are_cut_and_around_pages_keep_their_anchor)
{
    constexpr std::size_t posted = 24;
    for (const auto& area : areas()) {
        SCOPED_TRACE(area.name);
        std::vector<std::uint64_t> all;
        for (std::size_t i = 0; i < posted; ++i) {
            const auto [status, id] = area.post(a, std::string(90'000, static_cast<char>('a' + i)), 0);
            ASSERT_EQ(status, 0);
            all.push_back(id);
        }
        expect_walk(area, older, all);
        if (!area.every_direction)
            continue;
        expect_walk(area, newer, all);
        for (const std::size_t at : {std::size_t{12}, std::size_t{0}, posted - 1, std::size_t{20}}) {
            SCOPED_TRACE("around text " + std::to_string(at));
            expect_around(area, all[at], all);
        }
        // An anchor that names no text any more: the page centres on where it stood.
        const std::uint64_t gone = all[12];
        run(std::string("DELETE FROM ") + area.table + " WHERE id = " + id(gone));
        all.erase(all.begin() + 12);
        SCOPED_TRACE("around a removed text");
        expect_around(area, gone, all);
    }
}

TEST_F(large_texts, a_text_and_its_quote_at_the_bound_are_read_whole_and_past_it_none_is_stored)
{
    for (const auto& area : areas()) {
        SCOPED_TRACE(area.name);
        const auto first = area.post(a, std::string(max_text_bytes, 'q'), 0);
        ASSERT_EQ(first.first, 0);
        const std::uint64_t quoted = first.second;
        const auto second = area.post(a, std::string(max_text_bytes, 'r'), quoted);
        ASSERT_EQ(second.first, 0);
        const std::uint64_t quoting = second.second;

        // Alone, on a page of each direction, and around itself: the quoting text whole, with the
        // body of what it quotes where the area carries quotes.
        std::vector<listing> reads = {area.read(quoting), area.page(older, quoting + 1)};
        if (area.every_direction) {
            reads.push_back(area.page(newer, quoted));
            reads.push_back(area.page(around, quoting));
        }
        for (const auto& read : reads) {
            ASSERT_EQ(read.status, 0);
            const auto found = std::find_if(read.texts.begin(), read.texts.end(),
                                            [&](const auto& text) { return text && text->id == quoting; });
            ASSERT_NE(found, read.texts.end());
            EXPECT_EQ((*found)->text.size(), max_text_bytes);
            if (area.every_direction) {
                ASSERT_TRUE((*found)->quoted);
                EXPECT_EQ((*found)->quoted->text.size(), max_text_bytes);
            }
        }
        const listing earlier = area.page(older, quoting);
        ASSERT_EQ(earlier.status, 0);
        EXPECT_EQ(earlier.ids(), std::vector<std::uint64_t>{quoted});

        // One byte past it: refused, for the administrator too, and nothing stored.
        const std::string rows = value(std::string("SELECT COUNT(*) FROM ") + area.table);
        for (auto* poster : {&a, &admin}) {
            const auto [status, id] = area.post(*poster, std::string(max_text_bytes + 1, 's'), 0);
            EXPECT_EQ(status, code(data_status::invalid_limit));
            EXPECT_EQ(id, 0u);
        }
        EXPECT_EQ(value(std::string("SELECT COUNT(*) FROM ") + area.table), rows);
    }
}

} // namespace
} // namespace tav
