// Stored files across every upload and removal, end to end: a digest grants nothing (the bytes
// are skipped only for a caller who already holds the content), and a stored file goes with
// the last row that names it, on every path that deletes or fails to write that row.
#include "command/quantum/quantum_dispatcher.h"
#include "command/room/room_file_fixture.h"

#include "core/async_result.h"
#include "core/file_util.h"
#include "message/channel/channel_fieldless_messages.h"
#include "message/note/note_add_file_request.h"
#include "message/note/note_add_file_response.h"
#include "message/note/note_add_request.h"
#include "message/note/note_fieldless_messages.h"
#include "message/quantum/quantum_add_text_file_request.h"
#include "message/quantum/quantum_add_text_file_response.h"
#include "message/quantum/quantum_add_text_request.h"
#include "message/quantum/quantum_add_user_request.h"
#include "message/quantum/quantum_add_user_response.h"
#include "message/quantum/quantum_edit_text_request.h"
#include "message/quantum/quantum_fieldless_messages.h"
#include "message/room/room_add_file_request.h"
#include "message/room/room_add_file_response.h"
#include "message/room/room_add_text_file_request.h"
#include "message/room/room_add_text_file_response.h"
#include "message/room/room_add_text_request.h"
#include "message/room/room_fieldless_messages.h"
#include "message/user/user_add_text_file_request.h"
#include "message/user/user_add_text_file_response.h"
#include "message/user/user_add_text_request.h"
#include "message/user/user_edit_request.h"
#include "message/user/user_fieldless_messages.h"

#include <boost/filesystem/operations.hpp>

#include <atomic>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <set>
#include <tuple>
#include <vector>

namespace tav {
namespace {

using test::eventually;
using test::file_bytes;
using test::sha512;
using test::text_client;

// What one upload was answered: the header's status and `remaining`, the status after the
// bytes (when any were asked for), and the final answer's status and id.
struct outcome
{
    std::uint8_t status = 255;
    std::uint64_t remaining = 0;
    std::uint8_t after_bytes = 0;
    std::uint8_t final_status = 255;
    std::uint64_t id = 0;
};

template <class T>
std::shared_ptr<T> filled(std::string_view content)
{
    auto header = std::make_shared<T>();
    header->id = 1;
    header->hash = sha512(content);
    header->name = "a.bin";
    header->size = content.size();
    header->upload_size = content.size();
    return header;
}

// Uploads of several connections may run at once.
std::uint64_t next_nonce()
{
    static std::atomic<std::uint64_t> nonce{90'000};
    return ++nonce;
}

// A post with one attachment: the text, the header, the bytes when asked for, the answers.
// With the header at once, both frames go before the text's answer is read, so that the
// header is there however long the client takes (for a text sure to be taken).
template <class TextResponse, class FileResponse>
outcome post(text_client& client, const data& text, const data& header, std::string_view bytes,
             bool header_at_once = false)
{
    outcome seen;
    client.send(text.serialize());
    if (header_at_once)
        client.send(header.serialize());
    const auto first = client.read_as<TextResponse>();
    if (!first || first->status != data_status::none) {
        seen.status = first ? code(first->status) : 255;
        return seen;
    }
    if (!header_at_once)
        client.send(header.serialize());
    const auto answer = client.read_as<FileResponse>();
    if (!answer)
        return seen;
    seen.status = code(answer->status);
    seen.remaining = answer->remaining;
    if (answer->status != data_status::none)
        return seen;
    if (answer->remaining != 0) {
        client.send(bytes);
        const auto second = client.read_as<FileResponse>();
        seen.after_bytes = second ? code(second->status) : 255;
        if (seen.after_bytes != 0)
            return seen;
    }
    const auto final = client.read_as<TextResponse>();
    seen.final_status = final ? code(final->status) : 255;
    seen.id = final ? final->text_id : 0;
    return seen;
}

// An upload its request announces: the answer asking for bytes, then the final one.
template <class Response>
outcome announce(text_client& client, const data& request, std::string_view bytes)
{
    outcome seen;
    const auto answer = client.ask<Response>(request);
    if (!answer)
        return seen;
    seen.status = code(answer->status);
    seen.remaining = answer->remaining;
    if (answer->status != data_status::none)
        return seen;
    if (answer->remaining == 0) {
        seen.final_status = code(answer->status);
        seen.id = answer->file_id;
        return seen;
    }
    client.send(bytes);
    const auto final = client.read_as<Response>();
    seen.after_bytes = final ? code(final->status) : 255;
    seen.final_status = seen.after_bytes;
    seen.id = final ? final->file_id : 0;
    return seen;
}

// Admin mode with Ada, Al and Bo; role 1 holds every right, so each upload is open to all.
class stored_content : public test::room_file_fixture
{
public:
    void SetUp() override
    {
        room_file_fixture::SetUp();
        test::route_quantum_area(owner);
        set_permissions(1, 0xFFFFFFFF);
        run("UPDATE role SET message_size = 0, attachments = 0, attachment_size = 0, private_attachment_size = 0, "
            "file_size = 0 WHERE id = 1");
    }

    std::uint64_t note_of(text_client& client)
    {
        note_add_request note;
        note.id = 1;
        note.timestamp = next_nonce();
        note.name = "n";
        const auto added = client.ask<note_add_response>(note);
        EXPECT_TRUE(added && added->status == data_status::none);
        return added ? added->note_id : 0;
    }

    void join_quantum(text_client& client)
    {
        auto join = std::make_shared<quantum_add_user_request>();
        join->id = 1;
        join->quantum_id = quantum_id;
        // A member already is answered as one.
        EXPECT_TRUE(client.ask<quantum_add_user_response>(*join));
    }

    // One upload of `content` by the client, sending `bytes` when asked; in the kind's place
    // (the fixture's room, Ada's conversation, the client's own note, the quantum).
    using upload = std::function<outcome(stored_content&, text_client&, std::string_view content, std::string_view bytes)>;

    static outcome server_text(stored_content& f, text_client& client, std::string_view content,
                               std::string_view bytes)
    {
        server_add_text_request text;
        text.id = 1;
        text.timestamp = next_nonce();
        text.files = 1;
        text.text = "t";
        return post<server_add_text_response, server_add_text_file_response>(
            client, text, *filled<server_add_text_file_request>(content), bytes, f.header_at_once);
    }

    static outcome direct_text(stored_content& f, text_client& client, std::string_view content,
                               std::string_view bytes)
    {
        user_add_text_request text;
        text.id = 1;
        text.user_id = f.admin_id;
        text.timestamp = next_nonce();
        text.files = 1;
        text.text = "t";
        auto header = filled<user_add_text_file_request>(content);
        header->user_id = f.admin_id;
        return post<user_add_text_response, user_add_text_file_response>(client, text, *header, bytes,
                                                                          f.header_at_once);
    }

    static outcome room_text(stored_content& f, text_client& client, std::string_view content, std::string_view bytes)
    {
        room_add_text_request text;
        text.id = 1;
        text.channel_id = f.channel_id;
        text.room_id = f.place;
        text.timestamp = next_nonce();
        text.files = 1;
        text.text = "t";
        auto header = filled<room_add_text_file_request>(content);
        header->channel_id = f.channel_id;
        header->room_id = f.place;
        return post<room_add_text_response, room_add_text_file_response>(client, text, *header, bytes,
                                                                          f.header_at_once);
    }

    static outcome quantum_text(stored_content& f, text_client& client, std::string_view content,
                                std::string_view bytes)
    {
        f.join_quantum(client);
        quantum_add_text_request text;
        text.id = 1;
        text.quantum_id = f.quantum_id;
        text.timestamp = next_nonce();
        text.files = 1;
        text.text = "t";
        auto header = filled<quantum_add_text_file_request>(content);
        header->quantum_id = f.quantum_id;
        return post<quantum_add_text_response, quantum_add_text_file_response>(client, text, *header, bytes,
                                                                          f.header_at_once);
    }

    static outcome room_file(stored_content& f, text_client& client, std::string_view content, std::string_view bytes)
    {
        auto request = filled<room_add_file_request>(content);
        request->channel_id = f.channel_id;
        request->room_id = f.place;
        request->timestamp = next_nonce();
        // A name of its own: the same name with the same content answers the file it names.
        request->name = "f" + std::to_string(request->timestamp);
        return announce<room_add_file_response>(client, *request, bytes);
    }

    static outcome note_file(stored_content& f, text_client& client, std::string_view content, std::string_view bytes)
    {
        auto request = filled<note_add_file_request>(content);
        request->note_id = f.note_of(client);
        request->timestamp = next_nonce();
        return announce<note_add_file_response>(client, *request, bytes);
    }

    // Every upload kind: the table its rows go to, whether a room's readers hold what its rows
    // name, and the command that logs for it.
    struct kind
    {
        const char* name;
        upload send;
        const char* table;
        bool room_kind;
        const char* command;
    };
    static const std::vector<kind>& kinds()
    {
        static const std::vector<kind> all = {
            {"server text", server_text, "server_text_file", false, "server_add_text_command"},
            {"direct text", direct_text, "user_text_file", false, "user_add_text_command"},
            {"room text", room_text, "room_text_file", true, "room_add_text_command"},
            {"quantum text", quantum_text, "quantum_text_file", false, "quantum_add_text_command"},
            {"room file", room_file, "room_file", true, "room_add_file_command"},
            {"note file", note_file, "note_file", false, "note_add_file_command"},
        };
        return all;
    }

    // Al's writer slot of the content, held until the pointer goes; empty (a failure) when
    // it is not granted at once.
    std::shared_ptr<content_store::writer> hold_writer_of(std::string_view content)
    {
        std::promise<std::shared_ptr<content_store::writer>> taken;
        if (store->acquire_writer(sha512(content), a_id, [&taken](auto slot) { taken.set_value(slot); }) != 0) {
            ADD_FAILURE() << "the slot is taken";
            return nullptr;
        }
        return taken.get_future().get();
    }

    // A second connection of the client's user.
    std::unique_ptr<text_client> again(const text_client& client)
    {
        auto other = std::make_unique<text_client>();
        other->keys = client.keys;
        connect(*other);
        return other;
    }

    std::string obj_folder() const { return owner->get<paths_component>()->obj_folder; }

    // Every digest stored in obj.
    std::set<std::string> stored() const
    {
        std::set<std::string> found;
        for (const auto& entry : boost::filesystem::directory_iterator(obj_folder()))
            found.insert(base58_decode(entry.path().filename().string()));
        return found;
    }

    // Every digest a row names.
    static std::set<std::string> named()
    {
        std::set<std::string> found;
        for (const char* sql :
             {"SELECT hash FROM room_file", "SELECT image_hash FROM room_file", "SELECT hash FROM room_text_file",
              "SELECT image_hash FROM room_text_file", "SELECT hash FROM user_text_file",
              "SELECT image_hash FROM user_text_file", "SELECT hash FROM note_file", "SELECT image_hash FROM note_file",
              "SELECT hash FROM quantum_text_file", "SELECT image_hash FROM quantum_text_file",
              "SELECT hash FROM server_text_file", "SELECT image_hash FROM server_text_file",
              "SELECT image_hash FROM room", "SELECT image_hash FROM room_folder", "SELECT image_hash FROM channel",
              "SELECT image_hash FROM note", "SELECT image_hash FROM user", "SELECT image_hash FROM config",
              "SELECT icon_hash FROM config"}) {
            for (const auto& digest : column(sql))
                if (!digest.empty())
                    found.insert(digest);
        }
        return found;
    }

    // Makes `asks` with the table out of reach, awaits `settled` (what the asks set going is
    // done), puts the table back and stops the server: the lines naming the table stay within
    // the bounds of the kinds they fall under (three at most), however many asks there were.
    void with_table_out_of_reach(const std::string& table, const std::function<void()>& asks,
                                 const std::function<bool()>& settled)
    {
        run("ALTER TABLE " + table + " RENAME TO " + table + "_aside");
        const auto lines = [&] { return test::count_of(log_text("error"), "no such table: " + table); };
        const auto before = lines();
        asks();
        EXPECT_TRUE(eventually(settled));
        run("ALTER TABLE " + table + "_aside RENAME TO " + table);
        stop_server();
        EXPECT_LE(lines() - before, 3 * log_bounds::lines_per_period) << log_text("error").substr(0, 3000);
    }

    std::uint64_t quantum_id = 7;
    // The room the room uploads go to.
    std::uint64_t place = 0;
    // Posts send their header with the text (see post).
    bool header_at_once = false;
};

// Every upload, for a caller who holds the content and for one who does not: the holder is
// asked for no byte, everyone else for all of them (whatever the store holds), and bytes that
// are not the content get the digest refusal and no row.
TEST_F(stored_content, a_digest_alone_never_spares_the_bytes)
{
    char seed = 'A';
    for (const auto& row : kinds()) {
        SCOPED_TRACE(row.name);
        const std::string content = file_bytes(5000, seed++);
        const std::string other = file_bytes(5000, '0');
        const std::string stored_path = obj_folder() + "/" + base58_encode(sha512(content));
        const std::string count = std::string("SELECT COUNT(*) FROM ") + row.table;
        place = room_id;

        // Al keeps the content: sent whole once, then held.
        const auto first = row.send(*this, a, content, content);
        EXPECT_EQ(first.remaining, 5000u);
        EXPECT_EQ(first.final_status, 0);
        const auto again = row.send(*this, a, content, "");
        EXPECT_EQ(again.status, 0);
        EXPECT_EQ(again.remaining, 0u) << "its owner sends nothing";
        EXPECT_EQ(again.final_status, 0);

        // Bo names the digest without holding it (in another room for the room uploads): all
        // bytes are asked for, other bytes are refused, and nothing is stored for him.
        place = other_room_id;
        const std::string before = value(count);
        const auto wrong = row.send(*this, b, content, other);
        EXPECT_EQ(wrong.status, 0);
        EXPECT_EQ(wrong.remaining, 5000u) << "no answer tells that the file is stored";
        EXPECT_EQ(wrong.after_bytes, 4);
        EXPECT_TRUE(b.reads_requests());
        EXPECT_EQ(value(count), before);
        EXPECT_EQ(read_file(path(stored_path)), content);

        const auto right = row.send(*this, b, content, content);
        EXPECT_EQ(right.remaining, 5000u);
        EXPECT_EQ(right.after_bytes, 0);
        EXPECT_EQ(right.final_status, 0);
        EXPECT_NE(value(count), before);
        EXPECT_EQ(read_file(path(stored_path)), content) << "the stored copy stays as it was";

        // Ada owns no row naming it, but reads the room whose rows do.
        if (row.room_kind) {
            place = room_id;
            const auto reader = row.send(*this, admin, content, "");
            EXPECT_EQ(reader.remaining, 0u);
            EXPECT_EQ(reader.final_status, 0);
        }
    }
    EXPECT_EQ(tmp_files(), 0u);
}

// Whether the caller holds the content is asked of every upload before the store is looked
// at, so nothing before the header's answer depends on what is stored: with that check unable
// to answer, an upload of unknown content ends just as one of stored content does (it never
// got as far as the store), and with it answering, a caller who holds nothing is led through
// the same steps for both.
TEST_F(stored_content, the_held_check_comes_before_any_look_at_the_store)
{
    char seed = 'a';
    for (const auto& row : kinds()) {
        SCOPED_TRACE(row.name);
        const std::string stored = file_bytes(3000, seed++);
        const std::string unknown = file_bytes(3000, seed++);
        store_bytes(stored);
        place = other_room_id;

        const auto seen_stored = row.send(*this, b, stored, stored);
        const auto seen_unknown = row.send(*this, b, unknown, unknown);
        EXPECT_EQ(seen_stored.status, 0);
        EXPECT_EQ(seen_stored.remaining, 3000u);
        EXPECT_EQ(seen_stored.after_bytes, 0);
        EXPECT_EQ(seen_stored.final_status, 0);
        EXPECT_EQ(std::tie(seen_unknown.status, seen_unknown.remaining, seen_unknown.after_bytes,
                           seen_unknown.final_status),
                  std::tie(seen_stored.status, seen_stored.remaining, seen_stored.after_bytes,
                           seen_stored.final_status));

        // A table the held check reads, out of its reach: the check fails wherever it runs. Not
        // the kind's own table, which its request's checks read before the header.
        const std::string aside = row.table == std::string("quantum_text_file") ? "note_file" : "quantum_text_file";
        const std::string now_stored = file_bytes(3000, seed++);
        const std::string now_unknown = file_bytes(3000, seed++);
        store_bytes(now_stored);
        run("ALTER TABLE " + aside + " RENAME TO " + aside + "_aside");
        const std::string ended = std::string("Attachment exchange of ") + row.command + " ended: ";
        // Its lines are one bounded kind, counted whether written or held back.
        const auto failures = [&] { return bounded_events("Database failures in attachment exchanges"); };
        const auto failed_before = failures();
        const auto endings = [&] { return test::count_of(log_text("error"), ended); };
        const auto ended_before = endings();
        for (const std::string* content : {&now_stored, &now_unknown}) {
            const auto client = again(b);
            // Only an outcome whose every answer came: nothing of a call that throws is read,
            // whatever the build makes of its return value meanwhile.
            std::optional<outcome> seen;
            try {
                seen.emplace(row.send(*this, *client, *content, *content));
            } catch (const std::exception&) {
                // The server ended the connection while the header's answer was awaited.
            }
            if (seen) {
                EXPECT_EQ(seen->status, 255) << "no answer to the header";
                EXPECT_TRUE(client->closed_by_server());
            }
        }
        // Both ended where the check failed, at the header, on the error line of the exchange.
        // The database's lines and the ending, each upload's, within the kind's bound.
        EXPECT_TRUE(eventually([&] { return failures() == failed_before + 6; })) << failures() - failed_before;
        if (failed_before == 0) {
            EXPECT_TRUE(eventually([&] { return endings() == ended_before + 2; })) << log_text("error");
            EXPECT_NE(log_text("error").find(ended + "no such table: " + aside), std::string::npos);
        }
        run("ALTER TABLE " + aside + "_aside RENAME TO " + aside);
    }
}

// One user's stalled writer of some content holds back only that user's other upload of it:
// another user's upload of the same content is answered at once and completes, while the
// stalled user's own is refused with 2 at the step limit, on a warning line of its own rather
// than the error line of an exception.
TEST_F(stored_content, a_stalled_writer_holds_back_only_its_own_user)
{
    // The short limit only for the stalled user's upload: the other user's must go through,
    // which a loaded machine may keep from any step within it. The stalled upload's header
    // goes with its text, or a slow client could miss the short limit before the wait.
    const auto usual = store->step_time_limit.load();
    header_at_once = true;
    char seed = 'K';
    for (const auto& row : kinds()) {
        SCOPED_TRACE(row.name);
        const std::string content = file_bytes(4000, seed++);
        auto slot = hold_writer_of(content);
        ASSERT_TRUE(slot);
        place = room_id;

        store->step_time_limit = usual;
        const auto other = row.send(*this, b, content, content);
        EXPECT_EQ(other.status, 0);
        EXPECT_EQ(other.remaining, 4000u);
        EXPECT_EQ(other.final_status, 0);

        store->step_time_limit = std::chrono::milliseconds(300);
        const auto stalled = row.send(*this, a, content, content);
        EXPECT_EQ(stalled.status, code(data_status::exception));
        EXPECT_TRUE(a.reads_requests());
        const std::string line = std::string("Writer slot wait ran out in ") + row.command + " (Al)";
        EXPECT_NE(log_text("warning").find(line), std::string::npos) << line;
        EXPECT_EQ(log_text("error").find(std::string("Exception in ") + row.command), std::string::npos);
        slot.reset();
    }
}

// One user holds the writer slot of some content while more of its connections than the
// line's bound upload that content at once: each is refused at the step limit, and each
// command's line is held to its bound like a refusal, the rest told in one count at the stop.
TEST_F(stored_content, the_writer_slot_line_is_bounded_per_command)
{
    store->step_time_limit = std::chrono::milliseconds(300);
    // Each header goes with its text: a slow client could miss the short limit before the wait.
    header_at_once = true;
    const std::size_t burst = log_bounds::lines_per_period;
    const std::size_t uploads = burst + 2;
    std::vector<std::unique_ptr<text_client>> connections;
    for (std::size_t i = 0; i < uploads; ++i)
        connections.push_back(again(a));
    char seed = 'S';
    for (const auto& row : kinds()) {
        SCOPED_TRACE(row.name);
        const std::string content = file_bytes(4000, seed++);
        auto slot = hold_writer_of(content);
        ASSERT_TRUE(slot);
        place = room_id;
        std::vector<test::async_result<outcome>> running;
        for (const auto& connection : connections)
            running.push_back(test::run_async([&, client = connection.get()] {
                return row.send(*this, *client, content, content);
            }));
        for (auto& upload : running)
            EXPECT_EQ(upload.get().status, code(data_status::exception));
        slot.reset();
    }
    stop_server();
    const std::string warnings = log_text("warning");
    for (const auto& row : kinds()) {
        SCOPED_TRACE(row.name);
        const std::string kind = std::string("Writer slot wait ran out in ") + row.command;
        EXPECT_EQ(test::count_of(warnings, kind + " (Al)\n"), burst) << warnings;
        EXPECT_EQ(test::count_of(warnings, log_bounds::summary_text(kind, uploads - burst) + "\n"), 1u) << warnings;
    }
}

// A picture always comes with its bytes: a digest that is not theirs is refused and changes
// nothing that is stored.
TEST_F(stored_content, a_picture_is_taken_only_with_its_own_bytes)
{
    const std::string content = file_bytes(2000, 'p');
    const std::string digest = store_bytes(content);
    user_edit_request edit;
    edit.id = 1;
    edit.mask = 0x4;
    edit.image = file_bytes(2000, 'q');
    edit.image_hash = digest;
    const auto refused = b.ask<user_edit_response>(edit);
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->status, data_status::invalid_hash);
    EXPECT_EQ(read_file(path(store->stored_path(digest))), content);
    EXPECT_EQ(value("SELECT COUNT(*) FROM user WHERE image_hash IS NOT NULL"), "0");
}

std::string hex(std::string_view bytes)
{
    static constexpr char digits[] = "0123456789abcdef";
    std::string text = "x'";
    for (const unsigned char c : bytes) {
        text += digits[c >> 4];
        text += digits[c & 0xF];
    }
    return text + "'";
}

// Every removal and every change that fails to write its row: afterwards obj holds exactly the
// digests some row still names (one named twice stays when one of its rows goes).
TEST_F(stored_content, a_stored_file_goes_with_the_last_row_naming_it)
{
    char seed = 'a';
    const auto keep = [&] { return store_bytes(file_bytes(100, seed++)); };
    const auto ok = [](const auto& answer) { return answer && answer->status == data_status::none; };
    const struct
    {
        const char* name;
        std::function<void()> run;
    } rows[] = {
        {"a room: its picture, folders, files and texts; a digest another room names stays",
         [&] {
             const std::string shared = keep();
             const auto room = insert("INSERT INTO room(channel_id, owner_id, created, name, image_hash) VALUES(" +
                                      id(channel_id) + ", " + id(admin_id) + ", 1, 'gone', " + hex(keep()) + ")");
             insert("INSERT INTO room_folder(room_id, owner_id, created, name, image_hash) VALUES(" + id(room) + ", " +
                    id(a_id) + ", 1, 'f', " + hex(keep()) + ")");
             add_file(room, keep(), "one", a_id);
             add_file(room, shared, "two", a_id);
             add_file(other_room_id, shared, "kept", a_id);
             const auto text = insert("INSERT INTO room_text(owner_id, room_id, created) VALUES(" + id(a_id) + ", " +
                                      id(room) + ", 1)");
             insert("INSERT INTO room_text_file(owner_id, room_id, text_id, created, name, hash, image_hash) VALUES(" +
                    id(a_id) + ", " + id(room) + ", " + id(text) + ", 1, 'x', " + hex(keep()) + ", " + hex(keep()) +
                    ")");
             room_remove_request remove;
             remove.id = 1;
             remove.channel_id = channel_id;
             remove.room_id = room;
             EXPECT_TRUE(ok(admin.ask<room_remove_response>(remove)));
             EXPECT_TRUE(stored().contains(shared));
         }},
        {"a channel: its picture and its rooms' files",
         [&] {
             const auto channel = insert("INSERT INTO channel(owner_id, created, name, image_hash) VALUES(" +
                                         id(admin_id) + ", 1, 'gone', " + hex(keep()) + ")");
             const auto room = insert("INSERT INTO room(channel_id, owner_id, created, name) VALUES(" + id(channel) +
                                      ", " + id(admin_id) + ", 1, 'r')");
             add_file(room, keep(), "one", a_id);
             channel_remove_request remove;
             remove.id = 1;
             remove.channel_id = channel;
             EXPECT_TRUE(ok(admin.ask<channel_remove_response>(remove)));
         }},
        {"a note: its picture and files",
         [&] {
             const auto note = insert("INSERT INTO note(owner_id, created, name, image_hash) VALUES(" + id(a_id) +
                                      ", 1, 'n', " + hex(keep()) + ")");
             insert("INSERT INTO note_file(note_id, owner_id, created, name, hash, image_hash) VALUES(" + id(note) +
                    ", " + id(a_id) + ", 1, 'x', " + hex(keep()) + ", " + hex(keep()) + ")");
             note_remove_request remove;
             remove.id = 1;
             remove.note_id = note;
             EXPECT_TRUE(ok(a.ask<note_remove_response>(remove)));
         }},
        {"a room file replaced in place by other content",
         [&] {
             place = room_id;
             auto request = filled<room_add_file_request>(file_bytes(300, 'r'));
             request->channel_id = channel_id;
             request->room_id = room_id;
             request->name = "replaced";
             request->timestamp = next_nonce();
             EXPECT_EQ(announce<room_add_file_response>(a, *request, file_bytes(300, 'r')).final_status, 0);
             request = filled<room_add_file_request>(file_bytes(300, 's'));
             request->channel_id = channel_id;
             request->room_id = room_id;
             request->name = "replaced";
             request->timestamp = next_nonce();
             EXPECT_EQ(announce<room_add_file_response>(a, *request, file_bytes(300, 's')).final_status, 0);
         }},
        {"a profile edit that changes no row",
         [&] {
             user_edit_request edit;
             edit.id = 1;
             edit.user_id = 999;
             edit.mask = 0x4;
             edit.image = file_bytes(2000, 'u');
             edit.image_hash = sha512(edit.image);
             EXPECT_TRUE(ok(admin.ask<user_edit_response>(edit)));
         }},
        {"a profile picture replaced",
         [&] {
             for (const char c : {'v', 'w'}) {
                 user_edit_request edit;
                 edit.id = 1;
                 edit.mask = 0x4;
                 edit.image = file_bytes(2000, c);
                 edit.image_hash = sha512(edit.image);
                 EXPECT_TRUE(ok(a.ask<user_edit_response>(edit)));
             }
         }},
        {"a quantum post whose quantum went during its upload",
         [&] {
             join_quantum(a);
             quantum_add_text_request text;
             text.id = 1;
             text.quantum_id = quantum_id;
             text.timestamp = next_nonce();
             text.files = 1;
             text.text = "t";
             const std::string content = file_bytes(3000, 'k');
             auto header = filled<quantum_add_text_file_request>(content);
             header->quantum_id = quantum_id;
             ASSERT_TRUE(ok(a.ask<quantum_add_text_response>(text)));
             ASSERT_EQ(a.ask<quantum_add_text_file_response>(*header)->remaining, 3000u);
             run("DELETE FROM quantum WHERE id = " + id(quantum_id));
             a.send(content);
             ASSERT_TRUE(ok(a.read_as<quantum_add_text_file_response>()));
             EXPECT_TRUE(a.read_as<quantum_add_text_response>());
         }},
        {"an attachment refused after its preview was stored",
         [&] {
             server_add_text_request text;
             text.id = 1;
             text.timestamp = next_nonce();
             text.files = 1;
             auto header = filled<server_add_text_file_request>(file_bytes(400, 'm'));
             header->image = file_bytes(50, 'n');
             header->image_hash = sha512(header->image);
             const auto seen = post<server_add_text_response, server_add_text_file_response>(
                 a, text, *header, file_bytes(400, 'o'));
             EXPECT_EQ(seen.after_bytes, 4);
         }},
        {"a text whose second attachment is refused",
         [&] {
             server_add_text_request text;
             text.id = 1;
             text.timestamp = next_nonce();
             text.files = 2;
             ASSERT_TRUE(ok(a.ask<server_add_text_response>(text)));
             const std::string content = file_bytes(400, 'z');
             const auto asked = a.ask<server_add_text_file_response>(*filled<server_add_text_file_request>(content));
             ASSERT_TRUE(ok(asked));
             a.send(content);
             ASSERT_TRUE(ok(a.read_as<server_add_text_file_response>()));
             auto second = filled<server_add_text_file_request>(file_bytes(10, 'y'));
             second->hash.pop_back();
             EXPECT_EQ(a.ask<server_add_text_file_response>(*second)->status, data_status::invalid_hash);
         }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        row.run();
        // The after-answer removals run on the server strand; a refused exchange's when its
        // connection reads again.
        drain_server_strand();
        EXPECT_TRUE(a.reads_requests());
        EXPECT_TRUE(eventually([&] { return stored() == named(); }));
        EXPECT_EQ(stored(), named());
    }
}

// The removal of a room's file beside Al's upload of the same content into another room: an
// upload that claimed the file before the removal ran keeps it, whether it then names it or
// hands it back; one that starts after the file went stores it anew.
TEST_F(stored_content, a_removal_beside_an_upload_of_the_same_content_loses_nothing)
{
    enum class upload_is
    {
        completed,
        refused,
        begun_after,
    };
    const struct
    {
        const char* name;
        upload_is upload;
    } rows[] = {
        {"the upload completes after the removal ran", upload_is::completed},
        {"the upload is refused after the removal ran", upload_is::refused},
        {"the upload begins after the file went", upload_is::begun_after},
    };
    char seed = 'D';
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string content = file_bytes(4000, seed++);
        const std::string digest = store_bytes(content);
        const auto gone = insert("INSERT INTO room(channel_id, owner_id, created, name) VALUES(" + id(channel_id) +
                                 ", " + id(admin_id) + ", 1, 'gone " + std::string(1, seed) + "')");
        add_file(gone, digest, "named", b_id);
        const auto remove_room = [&] {
            room_remove_request remove;
            remove.id = 1;
            remove.channel_id = channel_id;
            remove.room_id = gone;
            const auto answer = admin.ask<room_remove_response>(remove);
            EXPECT_TRUE(answer && answer->status == data_status::none);
            drain_server_strand();
        };

        auto request = filled<room_add_file_request>(content);
        request->channel_id = channel_id;
        request->room_id = room_id;
        request->timestamp = next_nonce();
        request->name = "f" + std::to_string(request->timestamp);
        if (row.upload == upload_is::begun_after) {
            remove_room();
            EXPECT_FALSE(stored().contains(digest));
        }
        // Al holds nothing that names the content: every byte is asked for, under a claim.
        const auto asked = a.ask<room_add_file_response>(*request);
        ASSERT_TRUE(asked && asked->status == data_status::none);
        ASSERT_EQ(asked->remaining, content.size());
        if (row.upload != upload_is::begun_after) {
            remove_room();
            EXPECT_TRUE(stored().contains(digest)) << "claimed by the upload";
        }
        a.send(row.upload == upload_is::refused ? file_bytes(4000, '0') : content);
        const auto final = a.read_as<room_add_file_response>();
        ASSERT_TRUE(final);
        EXPECT_EQ(final->status, row.upload == upload_is::refused ? data_status::invalid_hash : data_status::none);
        EXPECT_TRUE(a.reads_requests());
        EXPECT_TRUE(eventually([&] { return stored() == named(); }));
        EXPECT_EQ(stored(), named());
        EXPECT_EQ(stored().contains(digest), row.upload != upload_is::refused);
        if (row.upload != upload_is::refused)
            EXPECT_EQ(read_file(path(store->stored_path(digest))), content);
    }
}

// One table out of reach that a command's own checks never read, asked after them: on a
// quantum post's refresh while its file comes, on the removal of a broken-off upload's file
// named by no row, on the read of an edit's news. However often a client asks, the lines of
// that table's failure stay within the bounds of the kinds they fall under.
TEST_F(stored_content, a_table_out_of_reach_on_a_quantum_posts_refresh_writes_bounded_lines)
{
    join_quantum(b);
    with_table_out_of_reach(
        "quantum_user",
        [&] {
            for (int i = 0; i < 30; ++i) {
                const std::string content = file_bytes(500, static_cast<char>('A' + i));
                quantum_add_text_request text;
                text.id = 1;
                text.quantum_id = quantum_id;
                text.timestamp = next_nonce();
                text.files = 1;
                text.text = "t";
                auto header = filled<quantum_add_text_file_request>(content);
                header->quantum_id = quantum_id;
                const auto seen = post<quantum_add_text_response, quantum_add_text_file_response>(
                    b, text, *header, content, header_at_once);
                EXPECT_EQ(seen.status, 0) << i;
            }
        },
        [] { return true; });
}

TEST_F(stored_content, a_table_out_of_reach_on_an_abandoned_files_removal_writes_bounded_lines)
{
    place = other_room_id;
    with_table_out_of_reach(
        "room_folder",
        [&] {
            for (int i = 0; i < 30; ++i) {
                const std::string content = file_bytes(500, static_cast<char>('A' + i));
                auto client = again(b);
                room_add_text_request text;
                text.id = 1;
                text.channel_id = channel_id;
                text.room_id = place;
                text.timestamp = next_nonce();
                text.files = 2;
                text.text = "t";
                auto header = filled<room_add_text_file_request>(content);
                header->channel_id = channel_id;
                header->room_id = place;
                client->send(text.serialize());
                const auto first = client->read_as<room_add_text_response>();
                ASSERT_TRUE(first && first->status == data_status::none) << i;
                client->send(header->serialize());
                const auto asked = client->read_as<room_add_text_file_response>();
                ASSERT_TRUE(asked && asked->status == data_status::none && asked->remaining == content.size()) << i;
                client->send(content);
                const auto taken = client->read_as<room_add_text_file_response>();
                ASSERT_TRUE(taken && taken->status == data_status::none) << i;
                // Gone before the second attachment: the first is named by no row.
                client.reset();
            }
        },
        // Removals left in the queue may go in one batch: one failure counted for all of them.
        [&] { return bounded_events("Stored files unremoved") > 0; });
}

// (An edit of one's quantum text commits without the members' table, which its news reads.)
TEST_F(stored_content, a_table_out_of_reach_on_an_edits_news_writes_bounded_lines)
{
    join_quantum(b);
    quantum_add_text_request text;
    text.id = 1;
    text.quantum_id = quantum_id;
    text.timestamp = next_nonce();
    text.text = "t";
    const auto posted = b.ask<quantum_add_text_response>(text);
    ASSERT_TRUE(posted && posted->status == data_status::none && posted->text_id != 0);
    constexpr int edits = 30;
    with_table_out_of_reach(
        "quantum_user",
        [&] {
            for (int i = 0; i < edits; ++i) {
                quantum_edit_text_request edit;
                edit.id = 1;
                edit.quantum_id = quantum_id;
                edit.text_id = posted->text_id;
                edit.set_text(true);
                edit.text = "e" + std::to_string(i);
                const auto answer = b.ask<quantum_edit_text_response>(edit);
                ASSERT_TRUE(answer) << i;
                EXPECT_EQ(answer->status, data_status::none) << i;
            }
        },
        [&] { return bounded_events("Database failures in fan-outs") >= edits; });
}

} // namespace
} // namespace tav
