// One timestamp of a user's may name files, and folders, in two folders of a room, but never
// two in one: a file or folder moved next to its twin, a folder made under a timestamp its
// parent already holds, and a file whose folder gained a twin while its bytes came are refused
// with 2 as a conflict, asked on the server strand before anything is written. Nothing of the
// refused change is kept (its name, its picture, its content), and the lines stay within the
// refusals' bound: the table's key would have refused each with an unbounded "UNIQUE
// constraint failed" line.
#include "room_file_fixture.h"

#include "core/log_bounds.h"
#include "message/data_response.h"
#include "message/room/room_add_file_request.h"
#include "message/room/room_add_file_response.h"
#include "message/room/room_add_folder_request.h"
#include "message/room/room_edit_file_request.h"
#include "message/room/room_edit_folder_request.h"
#include "message/room/room_fieldless_messages.h"

#include <boost/filesystem/operations.hpp>

#include <chrono>
#include <functional>
#include <future>
#include <map>
#include <thread>

namespace tav {
namespace {

constexpr std::uint32_t file_name_bit = 1u << 0;
constexpr std::uint32_t file_folder_bit = 1u << 1;
constexpr std::uint32_t folder_image_bit = 1u << 0;
constexpr std::uint32_t folder_parent_bit = 1u << 6;

class room_file_timestamp : public test::room_file_fixture
{
public:
    void SetUp() override
    {
        room_file_fixture::SetUp();
        left = add_folder(room_id, "left", a_id);
        right = add_folder(room_id, "right", a_id);
        file = stamped("room_file", add_file(room_id, test::sha512("x"), "x.bin", a_id, left), taken);
        twin_file = stamped("room_file", add_file(room_id, test::sha512("y"), "y.bin", a_id, right), taken);
        folder = stamped("room_folder", add_folder(room_id, "a", a_id, left), taken);
        twin_folder = stamped("room_folder", add_folder(room_id, "b", a_id, right), taken);
    }

    // The row, with its nonce set to the timestamp.
    std::uint64_t stamped(const std::string& table, std::uint64_t row, std::uint64_t timestamp)
    {
        run("UPDATE " + table + " SET nonce = " + id(timestamp) + " WHERE id = " + id(row));
        return row;
    }

    template <class Request>
    std::shared_ptr<Request> in_room()
    {
        auto request = std::make_shared<Request>();
        request->id = 1;
        request->channel_id = channel_id;
        request->room_id = room_id;
        return request;
    }

    int status_of(const data& request)
    {
        const auto answer = a.ask<data_response>(request);
        return answer ? code(answer->status) : -1;
    }

    // Al's twin file moved into the folder that holds the first, renamed too with a name.
    int move_twin_file(const std::string& name)
    {
        auto move = in_room<room_edit_file_request>();
        move->file_id = twin_file;
        move->mask = file_folder_bit | (name.empty() ? 0 : file_name_bit);
        move->name = name;
        move->folder_id = left;
        return status_of(*move);
    }

    // Al's twin folder moved under the folder that holds the first, with a new picture too.
    int move_twin_folder(const std::string& picture)
    {
        auto move = in_room<room_edit_folder_request>();
        move->folder_id = twin_folder;
        move->mask = folder_parent_bit | (picture.empty() ? 0 : folder_image_bit);
        move->image = picture;
        move->image_hash = picture.empty() ? "" : test::sha512(picture);
        move->parent_id = left;
        return status_of(*move);
    }

    std::string file_row(std::uint64_t row)
    {
        return value("SELECT name || '|' || IFNULL(folder_id, 0) FROM room_file WHERE id = " + id(row));
    }

    std::string folder_row(std::uint64_t row)
    {
        return value("SELECT name || '|' || IFNULL(folder_id, 0) || '|' || (image_hash IS NULL) FROM room_folder "
                     "WHERE id = " + id(row));
    }

    bool stored(const std::string& content) const { return boost::filesystem::exists(obj_path(content)); }

    const std::uint64_t taken = 44'000;
    std::uint64_t left = 0;
    std::uint64_t right = 0;
    std::uint64_t file = 0;
    std::uint64_t twin_file = 0;
    std::uint64_t folder = 0;
    std::uint64_t twin_folder = 0;
};

TEST_F(room_file_timestamp, a_twin_in_the_same_folder_is_a_conflict)
{
    const std::string picture = "a folder picture";
    std::uint64_t next = 50'000;
    const struct
    {
        const char* name;
        const char* command;
        // Sends the change and answers its status.
        std::function<int()> send;
        // What must stay as it was.
        std::function<std::string()> state;
    } rows[] = {
        {"a file moved next to its twin", "room_edit_file_command", [&] { return move_twin_file(""); },
         [&] { return file_row(twin_file); }},
        {"a file moved and renamed next to its twin", "room_edit_file_command",
         [&] { return move_twin_file("renamed.bin"); }, [&] { return file_row(twin_file); }},
        {"a folder moved next to its twin", "room_edit_folder_command", [&] { return move_twin_folder(""); },
         [&] { return folder_row(twin_folder); }},
        {"a folder moved with a new picture next to its twin", "room_edit_folder_command",
         [&] { return move_twin_folder(picture); },
         [&] { return folder_row(twin_folder) + (stored(picture) ? " with the picture" : ""); }},
        {"a subfolder made under a timestamp its parent holds", "room_add_folder_command",
         [&] {
             auto add = in_room<room_add_folder_request>();
             add->timestamp = taken;
             add->name = "new " + std::to_string(++next);
             add->parent_id = left;
             add->image = picture;
             add->image_hash = test::sha512(picture);
             return status_of(*add);
         },
         [&] {
             return value("SELECT COUNT(*) FROM room_folder") + (stored(picture) ? " with the picture" : "");
         }},
        {"a file whose folder gains a twin while its bytes come", "room_add_file_command",
         [&] {
             const std::uint64_t stamp = ++next;
             const std::uint64_t moved_in =
                 stamped("room_file", add_file(room_id, test::sha512("m"), "m" + id(stamp), a_id, right), stamp);
             const std::string content = "uploaded " + id(stamp);
             auto upload = in_room<room_add_file_request>();
             upload->timestamp = stamp;
             upload->folder_id = left;
             upload->hash = test::sha512(content);
             upload->name = "u" + id(stamp);
             upload->size = content.size();
             upload->upload_size = content.size();
             const auto asked = a.ask<room_add_file_response>(*upload);
             if (!asked || asked->status != data_status::none || asked->remaining != content.size())
                 return -1;
             run("UPDATE room_file SET folder_id = " + id(left) + " WHERE id = " + id(moved_in));
             a.send(content);
             const auto final = a.read_as<room_add_file_response>();
             if (!test::eventually([&] { return !stored(content); }))
                 return -2;
             return final ? code(final->status) : -1;
         },
         [&] { return value("SELECT COUNT(*) FROM room_file WHERE folder_id = " + id(left) + " AND name LIKE 'u%'"); }},
    };
    const std::size_t each = log_bounds::lines_per_period + 2;
    std::map<std::string, std::size_t> refusals;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string before = row.state();
        for (std::size_t i = 0; i < each; ++i) {
            EXPECT_EQ(row.send(), code(data_status::exception));
            EXPECT_TRUE(a.reads_requests());
            drain_server_strand();
            EXPECT_TRUE(test::eventually([&] { return row.state() == before; })) << "nothing of the change is kept";
            EXPECT_EQ(row.state(), before);
        }
        refusals[row.command] += each;
    }
    EXPECT_EQ(file_row(file), "x.bin|" + id(left));
    EXPECT_EQ(folder_row(folder), "a|" + id(left) + "|1");

    // Only the same user's timestamp in the same folder conflicts: Bo's file under the same
    // timestamp moves next to Al's, and Al's twin moves to the top level, where the key holds
    // no folder.
    const auto bo_file = stamped("room_file", add_file(room_id, test::sha512("z"), "z.bin", b_id, right), taken);
    set_permissions(1, 0x8 | 0x10 | 0x20);
    auto theirs = in_room<room_edit_file_request>();
    theirs->file_id = bo_file;
    theirs->mask = file_folder_bit;
    theirs->folder_id = left;
    EXPECT_EQ(status_of(*theirs), 0);
    auto top = in_room<room_edit_folder_request>();
    top->folder_id = twin_folder;
    top->mask = folder_parent_bit;
    top->parent_id = 0;
    EXPECT_EQ(status_of(*top), 0);
    drain_server_strand();
    EXPECT_EQ(file_row(bo_file), "z.bin|" + id(left));
    EXPECT_EQ(folder_row(twin_folder), "b|0|1");

    expect_refusals_bounded("error", "Exception", "Al", refusals);
    EXPECT_EQ(test::count_of(log_text("error"), "UNIQUE constraint failed"), 0u);
}

// What two connections were answered, read in their order: each status (-1 for none) and id.
struct both_answered
{
    int status[2] = {-1, -1};
    std::uint64_t id[2] = {0, 0};
};

template <class Response, class Owner>
both_answered read_both(test::text_client& first, test::text_client& second, std::uint64_t Owner::*id)
{
    both_answered seen;
    test::text_client* clients[] = {&first, &second};
    for (int i = 0; i < 2; ++i)
        if (const auto answer = clients[i]->template read_as<Response>()) {
            seen.status[i] = code(answer->status);
            seen.id[i] = (*answer).*id;
        }
    return seen;
}

// The same upload, or the same folder, asked for on two connections of Al's at once (a retry
// racing the request whose answer it gave up on): both pass their checks before either row is
// written, which the server strand, held meanwhile, makes sure of. One row is made, at the top
// level as in a folder (where the key holds no NULL), and both are answered with it; the
// folder's picture that no row names goes.
TEST_F(room_file_timestamp, the_same_upload_or_folder_on_two_connections_is_made_once)
{
    test::text_client again;
    again.keys = a.keys;
    connect(again);
    std::uint64_t next = 60'000;
    const struct
    {
        const char* name;
        bool folder;
        std::uint64_t parent;
    } rows[] = {
        {"a file at the top level", false, 0},
        {"a file in a folder", false, left},
        {"a folder at the top level", true, 0},
        {"a folder under a folder", true, left},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const std::uint64_t stamp = ++next;
        const std::string name = "twice " + id(stamp);
        std::promise<void> gate;
        boost::asio::post(owner->get<strand_component>()->get_strand(),
                          [opened = gate.get_future().share()] { opened.wait(); });
        both_answered seen;
        std::string pictures[2];
        if (!row.folder) {
            const std::string content = "the same upload " + id(stamp);
            auto upload = in_room<room_add_file_request>();
            upload->timestamp = stamp;
            upload->folder_id = row.parent;
            upload->hash = test::sha512(content);
            upload->name = name;
            upload->size = content.size();
            upload->upload_size = content.size();
            // Each change waits at the strand once its bytes are in.
            for (auto* client : {&a, &again}) {
                const auto asked = client->ask<room_add_file_response>(*upload);
                ASSERT_TRUE(asked);
                ASSERT_EQ(asked->status, data_status::none);
                ASSERT_EQ(asked->remaining, content.size()) << "no row names the content yet";
                client->send(content);
            }
            gate.set_value();
            seen = read_both<room_add_file_response>(a, again, &room_add_file_response::file_id);
        } else {
            // Each with a picture of its own, whose file tells that its checks have run.
            std::shared_ptr<room_add_folder_request> adds[2];
            for (int i = 0; i < 2; ++i) {
                pictures[i] = "picture " + id(stamp) + " " + std::to_string(i);
                adds[i] = in_room<room_add_folder_request>();
                adds[i]->timestamp = stamp;
                adds[i]->parent_id = row.parent;
                adds[i]->name = name;
                adds[i]->image = pictures[i];
                adds[i]->image_hash = test::sha512(pictures[i]);
            }
            a.send(adds[0]->serialize());
            again.send(adds[1]->serialize());
            const bool checked = test::eventually([&] { return stored(pictures[0]) && stored(pictures[1]); });
            gate.set_value();
            ASSERT_TRUE(checked);
            seen = read_both<room_add_folder_response>(a, again, &room_folder_response::folder_id);
        }
        const std::string table = row.folder ? "room_folder" : "room_file";
        EXPECT_EQ(value("SELECT COUNT(*) FROM " + table + " WHERE name = '" + name + "'"), "1") << "one row";
        EXPECT_EQ(seen.status[0], 0);
        EXPECT_EQ(seen.status[1], 0);
        EXPECT_NE(seen.id[0], 0u);
        EXPECT_EQ(seen.id[1], seen.id[0]) << "both answered with the one row";
        if (row.folder) {
            drain_server_strand();
            const bool kept[2] = {stored(pictures[0]), stored(pictures[1])};
            EXPECT_NE(kept[0], kept[1]) << "only the picture its row names is kept";
        }
    }
    EXPECT_TRUE(a.reads_requests());
    EXPECT_TRUE(again.reads_requests());
    EXPECT_EQ(test::count_of(log_text("error"), "constraint failed"), 0u);
}

// The same content under one timestamp of Al's, with two names, asked for on two connections
// at once: both pass their checks before either row is written. The look the strand makes
// before writing finds a row by its name as well as its timestamp, so the second is never
// answered with the first's row, as the same two uploads one after the other would not be: in
// a folder, whose key holds the timestamp once, the second is a conflict; at the top level,
// where the key holds no folder, each name is a file of its own. Two folders under one
// timestamp with two names go the same way.
TEST_F(room_file_timestamp, the_same_content_under_one_timestamp_with_two_names_is_no_repeat)
{
    test::text_client again;
    again.keys = a.keys;
    connect(again);
    std::uint64_t next = 70'000;
    const struct
    {
        const char* name;
        bool folder;
        std::uint64_t parent;
        // The statuses in the order the strand wrote them, and how many rows hold the timestamp.
        int first;
        int second;
        const char* rows;
    } rows[] = {
        {"a file in a folder", false, left, 0, 2, "1"},
        {"a file at the top level", false, 0, 0, 0, "2"},
        {"a folder under a folder", true, left, 0, 2, "1"},
        {"a folder at the top level", true, 0, 0, 0, "2"},
    };
    test::text_client* clients[] = {&a, &again};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const std::uint64_t stamp = ++next;
        const std::string content = "one content " + id(stamp);
        const std::string names[] = {"one " + id(stamp), "two " + id(stamp)};
        const std::string pictures[] = {"picture one " + id(stamp), "picture two " + id(stamp)};
        std::promise<void> gate;
        boost::asio::post(owner->get<strand_component>()->get_strand(),
                          [opened = gate.get_future().share()] { opened.wait(); });
        both_answered seen;
        if (!row.folder) {
            for (int i = 0; i < 2; ++i) {
                auto upload = in_room<room_add_file_request>();
                upload->timestamp = stamp;
                upload->folder_id = row.parent;
                upload->hash = test::sha512(content);
                upload->name = names[i];
                upload->size = content.size();
                upload->upload_size = content.size();
                // Its checks have run once the header is answered; its change then waits at the
                // strand once its bytes are in.
                const auto asked = clients[i]->ask<room_add_file_response>(*upload);
                ASSERT_TRUE(asked);
                ASSERT_EQ(asked->status, data_status::none);
                ASSERT_EQ(asked->remaining, content.size()) << "no row names the content yet";
                clients[i]->send(content);
            }
            gate.set_value();
            seen = read_both<room_add_file_response>(a, again, &room_add_file_response::file_id);
        } else {
            // Each with a picture of its own, whose file tells that its checks have run.
            for (int i = 0; i < 2; ++i) {
                auto add = in_room<room_add_folder_request>();
                add->timestamp = stamp;
                add->parent_id = row.parent;
                add->name = names[i];
                add->image = pictures[i];
                add->image_hash = test::sha512(pictures[i]);
                clients[i]->send(add->serialize());
            }
            const bool checked = test::eventually([&] { return stored(pictures[0]) && stored(pictures[1]); });
            gate.set_value();
            ASSERT_TRUE(checked);
            seen = read_both<room_add_folder_response>(a, again, &room_folder_response::folder_id);
        }
        drain_server_strand();

        // Which one the strand wrote first: the row made first.
        const std::string table = row.folder ? "room_folder" : "room_file";
        const std::string stamped_rows =
            " FROM " + table + " WHERE nonce = " + id(stamp) + " AND owner_id = " + id(a_id);
        const std::string written = value("SELECT name" + stamped_rows + " ORDER BY id LIMIT 1");
        const int first = written == names[0] ? 0 : 1;
        EXPECT_EQ(seen.status[first], row.first);
        EXPECT_EQ(seen.status[1 - first], row.second);
        EXPECT_EQ(value("SELECT COUNT(*)" + stamped_rows), row.rows);
        EXPECT_EQ(value("SELECT id" + stamped_rows + " AND name = '" + written + "'"), id(seen.id[first]));
        if (row.second == 0)
            EXPECT_NE(seen.id[1 - first], seen.id[first]) << "each name a row of its own";
        if (!row.folder) {
            EXPECT_TRUE(stored(content));
        } else {
            EXPECT_TRUE(stored(pictures[first]));
            const bool kept = row.second == 0;
            EXPECT_TRUE(test::eventually([&] { return stored(pictures[1 - first]) == kept; }))
                << "only the pictures rows name are kept";
        }
    }
    EXPECT_TRUE(a.reads_requests());
    EXPECT_TRUE(again.reads_requests());
    EXPECT_EQ(test::count_of(log_text("error"), "constraint failed"), 0u);
}

} // namespace
} // namespace tav
