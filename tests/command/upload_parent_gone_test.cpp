// Uploads whose folder, room, note or quoted text is removed while their bytes come, in every
// form that writes a row naming one: the row is not written, the answer after the bytes is 8
// (Invalid Object) with the refusal's bounded warning, the received content goes with no row
// naming it, and error.log gets nothing (the row's foreign key would have failed: status 2 and
// an unbounded "FOREIGN KEY constraint failed" line per upload). A server text names only
// users, which are never removed, so it has no such row.
#include "command/every_area_fixture.h"

#include "core/log_bounds.h"
#include "db/table/file_reference_table.h"
#include "message/note/note_add_file_request.h"
#include "message/note/note_add_file_response.h"
#include "message/note/note_add_request.h"
#include "message/note/note_fieldless_messages.h"
#include "message/quantum/quantum_add_text_file_request.h"
#include "message/quantum/quantum_add_text_file_response.h"
#include "message/quantum/quantum_add_text_request.h"
#include "message/quantum/quantum_fieldless_messages.h"
#include "message/room/room_add_file_request.h"
#include "message/room/room_add_file_response.h"
#include "message/room/room_add_request.h"
#include "message/room/room_add_text_file_request.h"
#include "message/room/room_add_text_file_response.h"
#include "message/room/room_add_text_request.h"
#include "message/room/room_fieldless_messages.h"
#include "message/user/user_add_text_file_request.h"
#include "message/user/user_add_text_file_response.h"
#include "message/user/user_add_text_request.h"
#include "message/user/user_fieldless_messages.h"

#include "core/strand_component.h"

#include <boost/asio/post.hpp>
#include <boost/filesystem/operations.hpp>

#include <functional>
#include <future>
#include <map>

namespace tav {
namespace {

using test::text_client;

// The answers of one upload: the status of the answer that asks for the bytes and how many it
// asks for, then the final answer's status and id (-1 for an answer that never came).
struct ended
{
    int asked = -1;
    std::uint64_t remaining = 0;
    int final_status = -1;
    std::uint64_t id = 0;
};

std::uint64_t next_nonce()
{
    static std::uint64_t nonce = 120'000;
    return ++nonce;
}

template <class Header>
std::shared_ptr<Header> header_of(const std::string& content)
{
    auto header = std::make_shared<Header>();
    header->id = 1;
    header->timestamp = next_nonce();
    header->hash = test::sha512(content);
    header->name = "n" + std::to_string(header->timestamp);
    header->size = content.size();
    header->upload_size = content.size();
    return header;
}

// Asks with the header and, when the answer asks for bytes, runs `midway` and sends them all:
// true once they are sent.
template <class Response>
bool send_asked(ended& seen, text_client& client, const data& header, const std::string& bytes,
                const std::function<void()>& midway)
{
    const auto asked = client.ask<Response>(header);
    if (!asked)
        return false;
    seen.asked = code(asked->status);
    seen.remaining = asked->remaining;
    if (asked->status != data_status::none || asked->remaining == 0)
        return false;
    midway();
    client.send(bytes);
    return true;
}

// A text with one attachment: `midway` runs once the attachment's bytes are asked for, before
// they are sent.
template <class TextResponse, class FileResponse>
ended post(text_client& client, data& text, const data& header, const std::string& bytes,
           const std::function<void()>& midway)
{
    ended seen;
    text.id = 1;
    text.timestamp = next_nonce();
    const auto first = client.ask<TextResponse>(text);
    if (!first || first->status != data_status::none || !send_asked<FileResponse>(seen, client, header, bytes, midway))
        return seen;
    const auto whole = client.read_as<FileResponse>();
    if (!whole || whole->status != data_status::none)
        return seen;
    const auto final = client.read_as<TextResponse>();
    seen.final_status = final ? code(final->status) : -1;
    seen.id = final ? final->text_id : 0;
    return seen;
}

// An upload its request announces, with `midway` as in post.
template <class Response>
ended announce(text_client& client, const data& request, const std::string& bytes, const std::function<void()>& midway)
{
    ended seen;
    if (!send_asked<Response>(seen, client, request, bytes, midway))
        return seen;
    const auto final = client.read_as<Response>();
    seen.final_status = final ? code(final->status) : -1;
    seen.id = final ? final->file_id : 0;
    return seen;
}

// The messages of one area's texts with attachments.
template <class Text, class TextResponse, class Header, class HeaderResponse>
struct text_form
{
    using text = Text;
    using text_response = TextResponse;
    using header = Header;
    using header_response = HeaderResponse;
};
using room_texts =
    text_form<room_add_text_request, room_add_text_response, room_add_text_file_request, room_add_text_file_response>;
using direct_texts =
    text_form<user_add_text_request, user_add_text_response, user_add_text_file_request, user_add_text_file_response>;
using quantum_texts = text_form<quantum_add_text_request, quantum_add_text_response, quantum_add_text_file_request,
                                quantum_add_text_file_response>;

class upload_parent_gone : public test::every_area_fixture
{
public:
    std::uint64_t new_room()
    {
        return insert("INSERT INTO room(channel_id, owner_id, created, name) VALUES(" + id(channel_id) + ", " +
                      id(admin_id) + ", 1, 'r" + std::to_string(next_nonce()) + "')");
    }

    std::uint64_t new_note()
    {
        note_add_request note;
        note.id = 1;
        note.timestamp = next_nonce();
        note.name = "note";
        const auto added = a.ask<note_add_response>(note);
        EXPECT_TRUE(added && added->status == data_status::none);
        return added ? added->note_id : 0;
    }

    template <class Response>
    std::uint64_t posted(data& text)
    {
        text.id = 1;
        text.timestamp = next_nonce();
        const auto answer = a.ask<Response>(text);
        EXPECT_TRUE(answer && answer->status == data_status::none);
        return answer ? answer->text_id : 0;
    }

    // One row of the table: a form of upload and the parent that goes during its transfer.
    struct form
    {
        const char* name;
        // The command whose refusal is logged.
        const char* command;
        // Makes a parent and uploads the content into it, removing the parent midway.
        std::function<ended(const std::string& content)> upload;
    };

    ended room_file(const std::string& content, std::uint64_t room, std::uint64_t folder, const std::string& name,
                    const std::string& removal)
    {
        auto request = header_of<room_add_file_request>(content);
        request->channel_id = channel_id;
        request->room_id = room;
        request->folder_id = folder;
        if (!name.empty())
            request->name = name;
        return announce<room_add_file_response>(a, *request, content, [&] { run(removal); });
    }

    // Al's text with one attachment, in the place `place` sets on the text and on its header,
    // quoting `quoted` (0: none); `removal` runs once the attachment's bytes are asked for.
    template <class Form, class Place>
    ended text_in(const std::string& content, const Place& place, std::uint64_t quoted, const std::string& removal)
    {
        typename Form::text text;
        place(text);
        text.quoted_id = quoted;
        text.text = "t";
        text.files = 1;
        auto header = header_of<typename Form::header>(content);
        place(*header);
        return post<typename Form::text_response, typename Form::header_response>(a, text, *header, content,
                                                                                   [&] { run(removal); });
    }

    // The same, quoting a text of Al's in that place, which goes from `table` midway.
    template <class Form, class Place>
    ended quote_goes(const std::string& content, const Place& place, const std::string& table)
    {
        typename Form::text quote;
        place(quote);
        quote.text = "quoted";
        const auto quoted = posted<typename Form::text_response>(quote);
        return text_in<Form>(content, place, quoted, "DELETE FROM " + table + " WHERE id = " + id(quoted));
    }

    std::vector<form> forms()
    {
        return {
            {"a room file into a folder that goes", "room_add_file_command",
             [this](const std::string& content) {
                 const auto folder = add_folder(room_id, "f" + std::to_string(next_nonce()), a_id);
                 return room_file(content, room_id, folder, "", "DELETE FROM room_folder WHERE id = " + id(folder));
             }},
            {"a room file into a room that goes", "room_add_file_command",
             [this](const std::string& content) {
                 const auto room = new_room();
                 return room_file(content, room, 0, "", "DELETE FROM room WHERE id = " + id(room));
             }},
            {"a room file replacing one in a folder that goes", "room_add_file_command",
             [this](const std::string& content) {
                 const auto folder = add_folder(room_id, "f" + std::to_string(next_nonce()), a_id);
                 add_file(room_id, test::sha512("before"), "replaced.bin", a_id, folder, 6);
                 return room_file(content, room_id, folder, "replaced.bin",
                                  "DELETE FROM room_folder WHERE id = " + id(folder));
             }},
            {"a note file into a note that goes", "note_add_file_command",
             [this](const std::string& content) {
                 const auto note = new_note();
                 auto request = header_of<note_add_file_request>(content);
                 request->note_id = note;
                 return announce<note_add_file_response>(a, *request, content,
                                                         [&] { run("DELETE FROM note WHERE id = " + id(note)); });
             }},
            {"a room text into a room that goes", "room_add_text_command",
             [this](const std::string& content) {
                 const auto room = new_room();
                 const auto in_room = [&](auto& m) {
                     m.channel_id = channel_id;
                     m.room_id = room;
                 };
                 return text_in<room_texts>(content, in_room, 0, "DELETE FROM room WHERE id = " + id(room));
             }},
            {"a room text whose quote goes", "room_add_text_command",
             [this](const std::string& content) {
                 const auto in_room = [&](auto& m) {
                     m.channel_id = channel_id;
                     m.room_id = room_id;
                 };
                 return quote_goes<room_texts>(content, in_room, "room_text");
             }},
            {"a direct text whose quote goes", "user_add_text_command",
             [this](const std::string& content) {
                 return quote_goes<direct_texts>(content, [&](auto& m) { m.user_id = b_id; }, "user_text");
             }},
            {"a quantum text whose quote goes", "quantum_add_text_command",
             [this](const std::string& content) {
                 return quote_goes<quantum_texts>(content, [&](auto& m) { m.quantum_id = quantum_id; }, "quantum_text");
             }},
        };
    }

    bool stored(const std::string& content) const { return boost::filesystem::exists(obj_path(content)); }
};

// Each form more often than the refusal lines a minute allows: every upload is answered 8 and
// stores nothing, and the lines stay within their bound.
TEST_F(upload_parent_gone, answers_invalid_object_and_keeps_nothing)
{
    const std::size_t each = log_bounds::lines_per_period + 2;
    std::map<std::string, std::size_t> refusals;
    int seed = 0;
    for (const auto& row : forms()) {
        SCOPED_TRACE(row.name);
        for (std::size_t i = 0; i < each; ++i) {
            const std::string content = "content " + std::to_string(++seed) + std::string(300, 'x');
            const ended seen = row.upload(content);
            ASSERT_EQ(seen.asked, 0);
            ASSERT_EQ(seen.remaining, content.size()) << "every byte is asked for";
            EXPECT_EQ(seen.final_status, code(data_status::invalid_object));
            EXPECT_EQ(seen.id, 0u);
            EXPECT_TRUE(a.reads_requests());
            drain_server_strand();
            EXPECT_FALSE(hash_is_referenced(test::sha512(content))) << "no row was written";
            // Handed to the store's removal once the call's last holder lets it go.
            EXPECT_TRUE(test::eventually([&] { return !stored(content); })) << "the received content went";
        }
        refusals[row.command] += each;
    }
    expect_refusals_bounded("warning", "Invalid Object", "Al", refusals);
    const std::string errors = log_text("error");
    EXPECT_EQ(test::count_of(errors, "FOREIGN KEY"), 0u) << errors;
    EXPECT_EQ(test::count_of(errors, "Exception in"), 0u) << errors;
}

// A room asked for in a channel that goes after the checks passed, before the row is written
// on the server strand (held meanwhile): answered 8 with the bounded refusal line, its picture
// gone, and no "FOREIGN KEY constraint failed" line.
TEST_F(upload_parent_gone, a_room_whose_channel_goes_is_answered_invalid_object)
{
    const std::size_t each = log_bounds::lines_per_period + 2;
    for (std::size_t i = 0; i < each; ++i) {
        const std::uint64_t channel = insert("INSERT INTO channel(owner_id, created, name) VALUES(" + id(a_id) +
                                             ", 1, 'goes " + std::to_string(i) + "')");
        const std::string picture = "room picture " + std::to_string(i);
        std::promise<void> gate;
        boost::asio::post(owner->get<strand_component>()->get_strand(),
                          [opened = gate.get_future().share()] { opened.wait(); });
        room_add_request room;
        room.id = 1;
        room.timestamp = next_nonce();
        room.channel_id = channel;
        room.name = "r";
        room.room_type = 1;
        room.image = picture;
        room.image_hash = test::sha512(picture);
        a.send(room.serialize());
        // Its picture is stored by the checks, before the change waits at the strand.
        const bool checked = test::eventually([&] { return stored(picture); });
        run("DELETE FROM channel WHERE id = " + id(channel));
        gate.set_value();
        ASSERT_TRUE(checked);
        const auto answer = a.read_as<room_add_response>();
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->status, data_status::invalid_object);
        EXPECT_EQ(answer->room_id, 0u);
        drain_server_strand();
        EXPECT_EQ(value("SELECT COUNT(*) FROM room WHERE channel_id = " + id(channel)), "0");
        EXPECT_TRUE(test::eventually([&] { return !stored(picture); })) << "the picture went";
    }
    EXPECT_TRUE(a.reads_requests());
    expect_refusals_bounded("warning", "Invalid Object", "Al", {{"room_add_command", each}});
    EXPECT_EQ(test::count_of(log_text("error"), "FOREIGN KEY"), 0u) << log_text("error");
}

} // namespace
} // namespace tav
