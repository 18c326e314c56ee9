// Large texts in every area that pages them: a window that outgrows one frame is cut to what
// fits and the next page goes on from the last id received; a page around an anchor keeps the
// anchor and the texts nearest to it; a text at the bound that quotes another at the bound
// is read whole, on a page and alone, also with the most attachments and mentions at their
// widest, while a text past a bound is never stored.
#include "command/every_area_fixture.h"

#include "command/record_bounds.h"
#include "command/text_checks.h"
#include "crypto/dilithium_component.h"
#include "message/file_data.h"
#include "message/mention_data.h"
#include "message/quantum/quantum_add_text_file_request.h"
#include "message/quantum/quantum_add_text_file_response.h"
#include "message/quantum/quantum_add_text_request.h"
#include "message/quantum/quantum_fieldless_messages.h"
#include "message/quantum/quantum_get_text_response.h"
#include "message/quantum/quantum_get_texts_request.h"
#include "message/quantum/quantum_get_texts_response.h"
#include "message/room/room_add_text_file_request.h"
#include "message/room/room_add_text_file_response.h"
#include "message/room/room_add_text_request.h"
#include "message/room/room_fieldless_messages.h"
#include "message/room/room_get_text_response.h"
#include "message/room/room_get_texts_request.h"
#include "message/room/room_get_texts_response.h"
#include "message/server/server_add_text_file_response.h"
#include "message/server/server_get_text_response.h"
#include "message/server/server_get_texts_request.h"
#include "message/server/server_get_texts_response.h"
#include "message/text_data.h"
#include "message/user/user_add_text_file_request.h"
#include "message/user/user_add_text_file_response.h"
#include "message/user/user_add_text_request.h"
#include "message/user/user_fieldless_messages.h"
#include "message/user/user_get_text_response.h"
#include "message/user/user_get_texts_request.h"
#include "message/user/user_get_texts_response.h"

#include <algorithm>
#include <chrono>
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

// What a post carries beside its text: its attachments (one small file under each header,
// with this name and, where the header has it, this key material) and its mentions of one
// user at positions 0, 1, ...
struct extras
{
    std::uint32_t files = 0;
    std::string name = "a.bin";
    std::string key;
    std::uint32_t mentions = 0;
    std::uint64_t mentioned = 0;
};

// The header of one attachment of `post`, in its place.
template <class Header, class Request>
Header attachment_of(const Request& post, const extras& with, const std::string& content)
{
    auto header = test::header_in_place_of<Header>(post);
    header.hash = test::sha512(content);
    header.name = with.name;
    header.size = header.upload_size = content.size();
    if constexpr (requires { header.cipher_key; })
        header.cipher_key = with.key;
    if constexpr (requires { header.user_cipher_key; })
        header.user_cipher_key = with.key;
    return header;
}

// A text of the client's in the place `post` names, signed, quoting `quoted` where the area
// quotes, with those extras: the final answer's status and id. An attachment refused at its
// header ends the post with that status; the text is then never answered.
template <class Response, class Header, class FileResponse, class Request>
std::pair<int, std::uint64_t> signed_post(test::text_client& client, Request post, const std::string& text,
                                         std::uint64_t quoted, const extras& with)
{
    static std::uint64_t stamp = 80'000;
    post.id = 1;
    post.timestamp = ++stamp;
    post.text = text;
    post.signature = client.keys->get<dilithium_component>()->sign(text);
    if constexpr (requires { post.quoted_id; })
        post.quoted_id = quoted;
    post.files = with.files;
    for (std::uint32_t at = 0; at < with.mentions; ++at)
        post.mentions.push_back(std::make_shared<mention_data>(at, with.mentioned));
    auto answer = client.ask<Response>(post);
    if (!answer || answer->status != data_status::none || with.files == 0)
        return {answer ? code(answer->status) : -1, answer ? answer->text_id : 0};
    const std::string content = test::file_bytes(64);
    for (std::uint32_t n = 0; n < with.files; ++n) {
        auto asked = client.ask<FileResponse>(attachment_of<Header>(post, with, content));
        if (asked && asked->status == data_status::none && asked->remaining != 0) {
            client.send(std::string_view(content).substr(content.size() - asked->remaining));
            asked = client.read_as<FileResponse>();
        }
        if (!asked || asked->status != data_status::none) {
            EXPECT_TRUE(!asked || asked->remaining == 0) << "a refused attachment is asked for no byte";
            return {asked ? code(asked->status) : -1, 0};
        }
    }
    answer = client.read_as<Response>();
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
    // Pages of many megabytes, sealed and opened in a sanitized build beside other tests: one
    // may take longer than a client's usual wait.
    void SetUp() override
    {
        every_area_fixture::SetUp();
        for (auto* client : {&a, &b, &admin})
            if (client->socket)
                client->socket->time_limit = std::chrono::seconds(60);
    }

    // One area's posts and reads, all on Al's side.
    struct area
    {
        const char* name;
        const char* table;
        const char* file_table;
        // A text quoting `quoted` (0 for none), carrying as much beside its text as the area
        // stores (a signature, key material) and those extras: the answer's status and id.
        std::function<std::pair<int, std::uint64_t>(test::text_client&, const std::string& text, std::uint64_t quoted,
                                                    const extras& with)>
            post_with;
        std::function<listing(std::uint8_t direction, std::uint64_t anchor)> page;
        std::function<listing(std::uint64_t id)> read;
        // Server texts page older only.
        bool every_direction = true;
        // The attachment headers carry key material.
        bool keyed_files = false;
        // The reads carry the texts' mentions (server texts keep theirs unread).
        bool reads_mentions = true;

        std::pair<int, std::uint64_t> post(test::text_client& client, const std::string& text,
                                           std::uint64_t quoted) const
        {
            return post_with(client, text, quoted, {});
        }
    };

    // The area whose requests are built from these, each naming its place.
    template <class PostResponse, class PageResponse, class OneResponse, class Header, class FileResponse, class Post,
              class Page, class One>
    area area_of(const char* name, const char* table, const char* file_table, const Post& post, const Page& page,
                 const One& one, bool every_direction = true, bool reads_mentions = true)
    {
        return {name, table, file_table,
                [post](test::text_client& client, const std::string& text, std::uint64_t quoted, const extras& with) {
                    return signed_post<PostResponse, Header, FileResponse>(client, post, text, quoted, with);
                },
                [this, page](std::uint8_t direction, std::uint64_t anchor) {
                    return page_of<PageResponse>(a, page, direction, anchor);
                },
                [this, one](std::uint64_t id) { return one_of<OneResponse>(a, one, id); }, every_direction,
                requires(Header header) { header.cipher_key; }, reads_mentions};
    }

    std::vector<area> areas()
    {
        const std::string material(max_key_material_bytes, 'k');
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
            area_of<user_add_text_response, user_get_texts_response, user_get_text_response,
                    user_add_text_file_request, user_add_text_file_response>(
                "direct texts", "user_text", "user_text_file", to_bo, bo_page, bo_text),
            area_of<room_add_text_response, room_get_texts_response, room_get_text_response,
                    room_add_text_file_request, room_add_text_file_response>(
                "room texts", "room_text", "room_text_file", to_room, room_page, room_one),
            area_of<quantum_add_text_response, quantum_get_texts_response, quantum_get_text_response,
                    quantum_add_text_file_request, quantum_add_text_file_response>(
                "quantum texts", "quantum_text", "quantum_text_file", to_quantum, quantum_page, quantum_one),
            area_of<server_add_text_response, server_get_texts_response, server_get_text_response,
                    server_add_text_file_request, server_add_text_file_response>(
                "server texts", "server_text", "server_text_file", to_server, server_get_texts_request{},
                server_get_text_request{}, false, false),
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

// A page around a text holds what fits one frame, as a page of older texts does: as many of
// the same texts, and all of them where all fit; of texts of mixed sizes, a small one cut
// while a large one still stood is taken back when it fits beside what is left.
TEST_F(large_texts, an_around_page_holds_as_many_texts_as_an_older_page)
{
    const auto repeated = [](std::size_t posted, std::size_t bytes) { return std::vector<std::size_t>(posted, bytes); };
    constexpr std::size_t small = 10'000;
    constexpr std::size_t large = 400'000;
    const struct
    {
        const char* name;
        // The texts' sizes, oldest first; the anchor is the middle one (the newer of two).
        std::vector<std::size_t> sizes;
        bool all_fit;
    } cases[] = {
        // Each case's texts are the newest when its pages are read, so the ones that all fit
        // come first: an older page of later texts never reaches back to them.
        {"50 KB texts, all in one frame", repeated(12, 50'000), true},
        {"200 KB texts, four or five in one frame", repeated(12, 200'000), false},
        {"texts at the bound, two in one frame", repeated(4, max_text_bytes), false},
        {"mixed: a small older text fits once a large newer one went", {small, large, large, large, small}, false},
        {"mixed: a small newer text fits once a large older one went", {small, large, large, small, large, small},
         false},
    };
    for (const auto& area : areas()) {
        if (!area.every_direction)
            continue;
        SCOPED_TRACE(area.name);
        for (const auto& row : cases) {
            SCOPED_TRACE(row.name);
            const std::size_t posted = row.sizes.size();
            std::vector<std::uint64_t> all;
            for (std::size_t i = 0; i < posted; ++i) {
                const auto [status, id] = area.post(a, std::string(row.sizes[i], static_cast<char>('a' + i)), 0);
                ASSERT_EQ(status, 0);
                all.push_back(id);
            }
            const listing older_page = area.page(older, all.back() + 1);
            ASSERT_EQ(older_page.status, 0);
            EXPECT_EQ(older_page.texts.size() == posted, row.all_fit);
            EXPECT_GE(older_page.texts.size(), 2u);
            const std::uint64_t anchor = all[posted / 2];
            const listing around_page = area.page(around, anchor);
            ASSERT_EQ(around_page.status, 0);
            EXPECT_EQ(around_page.texts.size(), older_page.texts.size());
            const auto ids = around_page.ids();
            EXPECT_NE(std::find(ids.begin(), ids.end(), anchor), ids.end());
            for (const auto id : ids)
                EXPECT_NE(std::find(all.begin(), all.end(), id), all.end()) << "a text of this case";
        }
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

// The quoting text as a read found it: answered 0, whole with the body of what it quotes where
// the area carries quotes, and each with its attachments and (where the area reads them) its
// mentions.
void expect_whole(const listing& read, std::uint64_t quoting, const large_texts::area& area, const extras& with)
{
    ASSERT_EQ(read.status, 0);
    const auto found = std::find_if(read.texts.begin(), read.texts.end(),
                                    [&](const auto& text) { return text && text->id == quoting; });
    ASSERT_NE(found, read.texts.end());
    std::vector<std::shared_ptr<text_data>> whole = {*found};
    if (area.every_direction) {
        ASSERT_TRUE((*found)->quoted);
        whole.push_back((*found)->quoted);
    }
    for (const auto& text : whole) {
        EXPECT_EQ(text->text.size(), max_text_bytes);
        EXPECT_EQ(text->mentions.size(), area.reads_mentions ? with.mentions : 0);
        ASSERT_EQ(text->files.size(), with.files);
        for (const auto& file : text->files) {
            ASSERT_TRUE(file);
            EXPECT_EQ(file->name, with.name);
        }
    }
}

// Each text carries the records of its attachments and of its quote's: a text at the bound
// quoting another, both with the most attachments of the widest names and key material and
// the most mentions of the widest name, is read whole alone and on every page. One attachment
// more is refused with 7 before the exchange, for the administrator too; a name or key
// material one byte past its bound is refused with 7 at its header, before any byte of the
// file is asked for; and nothing of either is stored.
TEST_F(large_texts, texts_with_the_most_attachments_at_their_widest_are_read_whole)
{
    const std::string widest_name(server_join_request::max_name_bytes, 'n');
    run("UPDATE user SET name = '" + widest_name + "' WHERE id = " + id(a_id));
    const extras widest{.files = static_cast<std::uint32_t>(max_text_attachments),
                        .name = std::string(max_file_name_bytes, 'f'),
                        .key = std::string(max_key_material_bytes, 'k'),
                        .mentions = 32,
                        .mentioned = a_id};
    for (const auto& area : areas()) {
        SCOPED_TRACE(area.name);
        const auto first = area.post_with(a, std::string(max_text_bytes, 'q'), 0, widest);
        ASSERT_EQ(first.first, 0);
        const auto second = area.post_with(a, std::string(max_text_bytes, 'r'), first.second, widest);
        ASSERT_EQ(second.first, 0);
        const std::uint64_t quoting = second.second;

        expect_whole(area.read(quoting), quoting, area, widest);
        expect_whole(area.page(older, quoting + 1), quoting, area, widest);
        if (area.every_direction) {
            expect_whole(area.page(newer, first.second), quoting, area, widest);
            expect_whole(area.page(around, quoting), quoting, area, widest);
        }

        const auto rows = [&] {
            return value(std::string("SELECT COUNT(*) FROM ") + area.table) + "/" +
                   value(std::string("SELECT COUNT(*) FROM ") + area.file_table);
        };
        const std::string before = rows();
        extras more = widest;
        ++more.files;
        for (auto* poster : {&a, &admin}) {
            const auto [status, id] = area.post_with(*poster, "x", 0, more);
            EXPECT_EQ(status, code(data_status::invalid_limit));
            EXPECT_EQ(id, 0u);
        }
        extras longer_name{.files = 1, .name = std::string(max_file_name_bytes + 1, 'f')};
        EXPECT_EQ(area.post_with(a, "x", 0, longer_name).first, code(data_status::invalid_limit));
        EXPECT_TRUE(a.reads_requests());
        if (area.keyed_files) {
            extras longer_key{.files = 1, .key = std::string(max_key_material_bytes + 1, 'k')};
            EXPECT_EQ(area.post_with(a, "x", 0, longer_key).first, code(data_status::invalid_limit));
        }
        EXPECT_EQ(rows(), before) << "nothing of a refused post is stored";
    }
}

} // namespace
} // namespace tav
