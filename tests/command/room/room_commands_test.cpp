// Rooms end to end: the in-process server, the project's client, real SQLite files. Channel 1
// is public, channel 2 secret with the members m and m2; room 1 lies in channel 1, room 2 in
// channel 2. a is the administrator and no member, who sees and hears of every room; o is an
// outsider. Role 1, which the others hold, gains the secret-channel bit where a case says so.
#include "command/room/room_edit_command.h"
#include "command/server_fixture.h"
#include "core/eventually.h"
#include "core/paths_component.h"
#include "crypto/content_hash.h"
#include "db/sql_connection.h"
#include "db/sql_connection_proxy.h"
#include "db/sql_column.h"
#include "db/sql_factory.h"
#include "db/sql_query.h"
#include "db/sql_text.h"
#include "db/table/room_table.h"
#include "message/data_status.h"
#include "message/room/room_add_request.h"
#include "message/room/room_edit_request.h"
#include "message/room/room_edit_state_request.h"
#include "message/room/room_fieldless_messages.h"
#include "message/room/room_get_image_response.h"
#include "message/room/room_get_response.h"
#include "message/room_data.h"
#include "message/server/server_join_request.h"
#include "message/server/server_join_response.h"
#include "message/user/user_data.h"

#include <boost/filesystem/operations.hpp>

#include <functional>
#include <map>

namespace tav {
namespace {

using test::test_client;

// Sends one request and waits for its reply: the request is serialized, written and answered in
// one round trip, and make_data turns the reply bytes back into a message. The cast gives null
// when the reply is of another type than Response, so tests that want a readable failure assert
// the pointer before looking into it.
template <class Response>
std::shared_ptr<Response> ask(test_client& client, const data& request)
{
    return std::dynamic_pointer_cast<Response>(make_data(client.socket->write_read(request.serialize())));
}

// Takes the shared requests that in_room and color_edit build. The request is dereferenced
// unchecked, so it must not be null.
template <class Response>
std::shared_ptr<Response> ask(test_client& client, const std::shared_ptr<data>& request)
{
    return ask<Response>(client, *request);
}

// Builds a request of a given type with the three fields every room request here needs; all others
// keep their defaults until the caller sets them. Room and channel are given separately so that a
// case can pair a room with a channel it does not lie in. The creation case passes room 0, as its
// room does not exist yet.
template <class Request>
std::shared_ptr<Request> in_room(std::uint64_t room_id, std::uint64_t channel_id)
{
    auto request = std::make_shared<Request>();
    request->id = 1;
    request->channel_id = channel_id;
    request->room_id = room_id;
    return request;
}

// Writes straight to the database, past the server's commands: no rights are checked and no notify
// goes out. One string may hold several statements, as the batch in SetUp does.
void execute(const std::string& sql)
{
    sql_connection_proxy lease;
    lease->execute(sql);
}

// Gives the first column of the first row, or 0 when the query yields no row. The callers ask for
// COUNT(*), which yields a row even for an empty table, so their 0 is a real count.
std::uint64_t number(const std::string& sql)
{
    sql_connection_proxy lease;
    const auto query = sql_create_query(lease.get());
    return query->next_sql(sql) ? query->column(0)->get_uint64() : 0;
}

// Connects and joins four clients and lays down the channels, rooms and roles before each test.
// Every test gets its own fixture object, so changes to roles or owners do not carry over through
// these members.
class room_commands_test : public test::server_fixture
{
protected:
    void SetUp() override
    {
        start_server(/*admin_mode=*/true);
        // The pairs hold addresses, so the member clients themselves are connected and not copies.
        // std::pair deduces const char* for the names, which gives "a" and "m2" one type despite
        // their different lengths, as the braced list requires.
        for (const auto& [client, name] :
             {std::pair{&a, "a"}, std::pair{&m, "m"}, std::pair{&m2, "m2"}, std::pair{&o, "o"}}) {
            client->connect(port);
            ASSERT_EQ(client->handshake(), 0);
            server_join_request join;
            join.id = 1;
            join.name = name;
            const auto joined = ask<server_join_response>(*client, join);
            ASSERT_TRUE(joined && joined->user);
            ids[client] = std::to_string(joined->user->id);
        }
        // The rows below refer to the users by id, so this comes before them. A fatal failure
        // inside a helper only leaves that helper; the macro makes SetUp stop too.
        ASSERT_NO_FATAL_FAILURE(joins_written({&a, &m, &m2, &o}));
        // a owns both channels at first and is not listed in channel_user. Cases about what a
        // hears purely as administrator must therefore hand channel 2 to m first.
        execute("INSERT INTO channel(id, owner_id, created, name, secret) VALUES (1, " + ids[&a] + ", 1, 'Open', 0), (2, " +
                ids[&a] + ", 1, 'Closed', 1);"
                "INSERT INTO channel_user(channel_id, user_id, created) VALUES (2, " + ids[&m] + ", 1), (2, " +
                ids[&m2] + ", 1);"
                "INSERT INTO room(id, channel_id, owner_id, created, name, type) VALUES (1, 1, " + ids[&a] +
                ", 1, 'Lobby', 1), (2, 2, " + ids[&a] + ", 1, 'Inner', 1);"
                // Channel rights are read from the user's own role rows.
                "INSERT INTO user_role(user_id, role_id, created) VALUES (" + ids[&m] + ", 1, 1), (" + ids[&m2] +
                ", 1, 1), (" + ids[&o] + ", 1, 1);");
    }

    // Sets or clears the bit 128 alone and leaves the role's other permissions as they were, so
    // repeating a call changes nothing. Role 1 is held by m, m2 and o, so the bit changes for all
    // three at once.
    static void secret_bit(bool on)
    {
        execute(on ? "UPDATE role SET permissions = permissions | 128 WHERE id = 1"
                   : "UPDATE role SET permissions = permissions & ~128 WHERE id = 1");
    }

    // Object files are named by the hash of their content, so equal bytes from two rooms mean one
    // file, and the path can be worked out from the bytes alone.
    bool stored(const std::string& bytes) const
    {
        return boost::filesystem::exists(owner->get<paths_component>()->obj_folder + "/" + content_hash_base58(bytes));
    }

    // The notifies of a type that reached the client's device: waiting (bounded) for `want`,
    // then past the fan-out of every change answered so far, so that one too many shows.
    template <class Notify>
    std::size_t heard(test_client& client, std::size_t want)
    {
        // A ping answers every notify the ring holds, so each one counts afresh.
        const auto count = [&] {
            std::size_t held = 0;
            const auto pinged = client.ping();
            // A ping without an answer counts as an empty list, so the wait below simply polls
            // again.
            for (const auto& message : pinged ? pinged->messages : decltype(pinged->messages){})
                held += std::dynamic_pointer_cast<Notify>(message) ? 1 : 0;
            return held;
        };
        // The result of the wait is ignored on purpose: a shortfall shows in the returned count,
        // which the caller compares. With want 0 the condition holds at the first poll, so it is
        // the settling and the second count that would reveal an unwanted notify.
        test::eventually([&] { return count() >= want; });
        settle();
        return count();
    }

    // Reads the room as this client sees it, with its own read mark and mute bit. Null means that
    // the answer was of another type or carried no room; the status is not passed on.
    std::shared_ptr<room_data> read(test_client& client, std::uint64_t room_id, std::uint64_t channel_id)
    {
        const auto answer = ask<room_get_response>(client, in_room<room_get_request>(room_id, channel_id));
        return answer ? answer->room : nullptr;
    }

    // The map is keyed by the clients' addresses, which stay fixed as they are members. The ids
    // are kept as text because they are only pasted into SQL.
    test_client a, m, m2, o;
    std::map<test_client*, std::string> ids;
};

// A small valid edit for access cases: the mask 0x1000 selects the color alone, so no name,
// description or picture bound can interfere with the status.
std::shared_ptr<room_edit_request> color_edit(std::uint64_t room_id, std::uint64_t channel_id)
{
    auto edit = in_room<room_edit_request>(room_id, channel_id);
    edit->mask = 0x1000;
    edit->color = 7;
    return edit;
}

// Each row sets the bit it needs and expects a status. The edits write the same color each time,
// so no row depends on what an earlier one stored.
TEST_F(room_commands_test, one_access_table)
{
    const struct
    {
        const char* name;
        bool bit;
        test_client* client;
        std::function<data_status(test_client&)> ask_it;
        data_status status;
    } rows[] = {
        {"outsider of the secret channel reads", false, &o,
         [](test_client& c) { return ask<room_get_response>(c, in_room<room_get_request>(2, 2))->status; },
         data_status::invalid_access},
        {"member reads", false, &m,
         [](test_client& c) { return ask<room_get_response>(c, in_room<room_get_request>(2, 2))->status; },
         data_status::none},
        {"member without the bit edits", false, &m,
         [](test_client& c) { return ask<room_edit_response>(c, color_edit(2, 2))->status; },
         data_status::invalid_access},
        {"member with the bit edits", true, &m,
         [](test_client& c) { return ask<room_edit_response>(c, color_edit(2, 2))->status; }, data_status::none},
        {"outsider with the bit edits", true, &o,
         [](test_client& c) { return ask<room_edit_response>(c, color_edit(2, 2))->status; },
         data_status::invalid_access},
        {"administrator reads and edits", false, &a,
         [](test_client& c) {
             // Success is the lowest status, so the larger of the two is none only when both the
             // read and the edit succeeded.
             return std::max(ask<room_get_response>(c, in_room<room_get_request>(2, 2))->status,
                             ask<room_edit_response>(c, color_edit(2, 2))->status);
         },
         data_status::none},
        {"the secret room named with the public channel", true, &m,
         [](test_client& c) {
             // m sees both channels and holds the bit in this row, so what is left to refuse is
             // the pairing of room 2 with channel 1.
             return std::max(ask<room_get_response>(c, in_room<room_get_request>(2, 1))->status,
                             ask<room_edit_state_response>(c, [] {
                                 auto state = in_room<room_edit_state_request>(2, 1);
                                 state->mask = 1;
                                 return state;
                             }())->status);
         },
         data_status::invalid_access},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Set before every row, also when false, because the role row keeps the value the previous
        // row gave it.
        secret_bit(row.bit);
        EXPECT_EQ(row.ask_it(*row.client), row.status);
    }
    // The entry stems from the first row, where o was refused. It is polled for, since the log may
    // be written after the client has its answer.
    EXPECT_TRUE(test::eventually(
        [&] { return log_text("audit").find("Invalid Access in room_get_command (o)") != std::string::npos; }));
}

TEST_F(room_commands_test, creation)
{
    secret_bit(true);
    // a sees channel 2 as the administrator alone.
    execute("UPDATE channel SET owner_id = " + ids[&m] + " WHERE id = 2");
    const std::string picture = "a room picture";
    auto add = in_room<room_add_request>(0, 2);
    // The timestamp is what lets the server know a repeat: the same owner with the same value gets
    // the first room back, while a, sending the same value, gets a new room.
    add->timestamp = 424242;
    add->name = "Made";
    add->room_type = 1;
    add->image = picture;
    add->image_hash = content_hash(picture);

    const auto made = ask<room_add_response>(m, add);
    ASSERT_TRUE(made);
    ASSERT_EQ(made->status, data_status::none);
    ASSERT_NE(made->room_id, 0u);
    EXPECT_TRUE(stored(picture));
    const auto room = read(m, made->room_id, 2);
    ASSERT_TRUE(room);
    EXPECT_EQ(room->image_hash, add->image_hash);
    EXPECT_EQ(room->modified, 0u);

    // A repeat answers the first room; one naming another channel is another room, refused.
    const auto again = ask<room_add_response>(m, add);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->room_id, made->room_id);
    // Two rooms come from SetUp and one from m, so the repeat added none.
    EXPECT_EQ(number("SELECT COUNT(*) FROM room"), 3u);
    add->channel_id = 1;
    EXPECT_EQ(ask<room_add_response>(a, add)->status, data_status::none); // another owner: a room of its own
    execute("UPDATE role SET permissions = permissions | 256 WHERE id = 1");
    EXPECT_EQ(ask<room_add_response>(m, add)->status, data_status::exception);
    // The fourth room is the one a made in channel 1; m's refused request left no row.
    EXPECT_EQ(number("SELECT COUNT(*) FROM room"), 4u);

    add->channel_id = 2;
    // A fresh timestamp keeps this from being answered as a repeat, so the request gets as far as
    // the check of the picture against its hash.
    add->timestamp = 424243;
    add->image_hash = content_hash("another picture");
    EXPECT_EQ(ask<room_add_response>(m, add)->status, data_status::invalid_hash);
    EXPECT_EQ(number("SELECT COUNT(*) FROM room"), 4u);

    // One notify for the member's room, none for the outsider; both hear of a's room in the
    // public channel. The administrator, no member but seeing every room, hears of both.
    EXPECT_EQ(heard<room_add_notify>(m2, 2), 2u);
    EXPECT_EQ(heard<room_add_notify>(o, 1), 1u);
    EXPECT_EQ(heard<room_add_notify>(a, 2), 2u);
    // m2 did not create the room, so this shows that another member can fetch the picture through
    // the room's channel.
    const auto image = ask<room_get_image_response>(m2, in_room<room_get_image_request>(made->room_id, 2));
    ASSERT_TRUE(image);
    EXPECT_EQ(image->image, picture);
}

// Checks the statement text alone, without server or database. The modified column comes first in
// each text, and the selected columns follow in alphabetical order. For 0x1 | 0x4 | 0x80 the unset
// description and the four image columns become NULL, while the name "n" is bound as a parameter.
// The bits in 0x78 select no column, which leaves only modified.
TEST(room_edit, masks_to_update_texts)
{
    const struct
    {
        std::uint32_t mask;
        bool social;
        const char* text;
    } rows[] = {
        {0x1000, false, "UPDATE room SET modified = ?, color = ? WHERE id = ?"},
        {0x1 | 0x4 | 0x80, false,
         "UPDATE room SET modified = ?, description = NULL, image_hash = NULL, image_height = NULL, image_size = NULL, "
         "image_width = NULL, name = ? WHERE id = ?"},
        {0x400 | 0x800 | 0x100 | 0x200, true,
         "UPDATE room SET modified = ?, category = NULL, rank = NULL, social_id = NULL, status = ? WHERE id = ?"},
        {0x78, false, "UPDATE room SET modified = ? WHERE id = ?"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text);
        room_edit_request request;
        request.room_id = 2;
        request.mask = row.mask;
        request.name = "n";
        EXPECT_EQ(sql_update_where_text("room", room_edit_assignments(request, row.social, false, 1),
                                        {std::uint64_t{2}, "id"}),
                  row.text);
    }
}

TEST_F(room_commands_test, edit_bounds_and_pictures)
{
    // Sends an edit as a and returns the status code. The room id serves as channel id too, since
    // rooms 1 and 2 lie in the channels of the same number.
    const auto edit = [&](std::uint64_t room_id, std::uint32_t mask, const std::string& name,
                          const std::string& picture) {
        auto request = in_room<room_edit_request>(room_id, room_id);
        request->mask = mask;
        request->name = name;
        // The description follows from the name's length: a name of 201 gives 257 characters, one
        // of 129 gives none. So the call with mask 0x1 tests the description's bound, and the name
        // calls leave it out of play.
        request->description = std::string(name.size() > 200 ? 257 : 0, 'd');
        request->image = picture;
        // An empty picture goes with an empty hash, which under mask 0x4 clears the room's
        // picture.
        request->image_hash = picture.empty() ? std::string() : content_hash(picture);
        const auto answer = ask<room_edit_response>(a, request);
        // 255 marks a missing or unexpected answer, so that a comparison with 0 fails instead of a
        // null pointer being read.
        return answer ? code(answer->status) : 255;
    };
    const std::uint8_t refused = code(data_status::invalid_request);
    // An empty name and one of 129 characters are refused; 128 is the longest accepted.
    EXPECT_EQ(edit(1, 0x80, "", ""), refused);
    EXPECT_EQ(edit(1, 0x80, std::string(129, 'n'), ""), refused);
    EXPECT_EQ(edit(1, 0x1, std::string(201, 'n'), ""), refused);
    EXPECT_EQ(edit(1, 0x80, std::string(128, 'n'), ""), 0);
    EXPECT_EQ(read(a, 1, 1)->name, std::string(128, 'n'));

    // Rooms 1 and 2 share a picture; replacing it in one keeps it for the other, clearing
    // it there too removes it.
    ASSERT_EQ(edit(1, 0x4, "", "shared"), 0);
    ASSERT_EQ(edit(2, 0x4, "", "shared"), 0);
    ASSERT_EQ(edit(2, 0x4, "", "own"), 0);
    // Files are removed after the answer, so work still queued has to run first. Without this, the
    // check that "shared" is still there could pass before a wrongful removal took place.
    drain_server_strand();
    EXPECT_TRUE(stored("shared") && stored("own"));
    ASSERT_EQ(edit(1, 0x4, "", ""), 0);
    // Room 1 was the last to use the picture, and the removal may trail the answer, hence the
    // polling.
    EXPECT_TRUE(test::eventually([&] { return !stored("shared"); }));
    EXPECT_TRUE(stored("own"));
    const auto cleared = read(a, 1, 1);
    ASSERT_TRUE(cleared);
    EXPECT_TRUE(cleared->image_hash.empty());
    EXPECT_EQ(cleared->image_size, 0u);
}

TEST_F(room_commands_test, read_state_and_removal)
{
    // Five texts by m in room 2, of which 1 and 4 mention m2: the unread counts below are worked
    // out from these. The folder and the file are there for the removal to take along.
    execute("INSERT INTO room_text(id, owner_id, room_id, created, text) VALUES (1, " + ids[&m] + ", 2, 1, 't'), (2, " +
            ids[&m] + ", 2, 1, 't'), (3, " + ids[&m] + ", 2, 1, 't'), (4, " + ids[&m] + ", 2, 1, 't'), (5, " +
            ids[&m] + ", 2, 1, 't');"
            "INSERT INTO room_text_mention(room_id, text_id, user_id, position) VALUES (2, 1, " + ids[&m2] +
            ", 0), (2, 4, " + ids[&m2] + ", 0);"
            "INSERT INTO room_folder(id, room_id, created, name) VALUES (1, 2, 1, 'f');"
            "INSERT INTO room_file(id, room_id, folder_id, created, name) VALUES (1, 2, 1, 1, 'x');");
    // Changes m2's state and checks the status. Both values are always sent, and the mask decides
    // which one counts. ASSERT_TRUE needs a function returning void and leaves only this lambda.
    const auto mark = [&](std::uint32_t mask, std::uint64_t last_read_id, bool muted) {
        auto request = in_room<room_edit_state_request>(2, 2);
        request->mask = mask;
        request->last_read_id = last_read_id;
        request->flags = muted ? room_edit_state_request::flag_muted : 0;
        const auto answer = ask<room_edit_state_response>(m2, request);
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->status, data_status::none);
    };
    // The rows run in order on one stored state. Mask 1 moves the read mark, 2 sets the mute flag
    // and 3 does both. With the mark at 3, texts 4 and 5 are unread and 4 holds a mention: 2 and
    // 1. The mark may go back: at 1, texts 2 to 5 are unread. The third row sends 0 under mask 2,
    // so the mark stays at 1; the fourth takes it to 0, giving 5 and 2, and unmutes.
    const struct
    {
        std::uint32_t mask;
        std::uint64_t last_read_id;
        bool muted;
        std::uint64_t read_id;
        std::uint32_t unread;
        std::uint32_t mentions;
        bool muted_after;
    } rows[] = {
        {1, 3, false, 3, 2, 1, false}, {1, 1, false, 1, 4, 1, false}, {2, 0, true, 1, 4, 1, true},
        {3, 0, false, 0, 5, 2, false}, {1, 5, false, 5, 0, 0, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE("mask " + std::to_string(row.mask) + ", last read " + std::to_string(row.last_read_id));
        mark(row.mask, row.last_read_id, row.muted);
        const auto room = read(m2, 2, 2);
        ASSERT_TRUE(room);
        EXPECT_EQ(room->last_read_id, row.read_id);
        EXPECT_EQ(room->unread, row.unread);
        EXPECT_EQ(room->unread_mentions, row.mentions);
        EXPECT_EQ((room->bits.load() & room_data::bit_muted) != 0, row.muted_after);
    }

    // The member with the bit removes the room: nothing of it is left, its users are told, and
    // so is a, who sees channel 2 as the administrator alone.
    secret_bit(true);
    execute("UPDATE channel SET owner_id = " + ids[&m] + " WHERE id = 2");
    const auto removed = ask<room_remove_response>(m, in_room<room_remove_request>(2, 2));
    ASSERT_TRUE(removed);
    EXPECT_EQ(removed->status, data_status::none);
    // Each entry is pasted in after FROM. Only room needs a condition, since room 1 must remain;
    // the other tables hold rows of room 2 alone, the states being those that m2's marks left.
    for (const char* table : {"room WHERE id = 2", "room_text", "room_text_mention", "room_folder", "room_file",
                              "user_room_state"}) {
        SCOPED_TRACE(table);
        EXPECT_EQ(number(std::string("SELECT COUNT(*) FROM ") + table), 0u);
    }
    EXPECT_EQ(heard<room_remove_notify>(m2, 1), 1u);
    EXPECT_EQ(heard<room_remove_notify>(a, 1), 1u);
    EXPECT_EQ(heard<room_remove_notify>(o, 0), 0u);
    // Removed twice by the administrator: 0, and nobody is told again.
    EXPECT_EQ(ask<room_remove_response>(a, in_room<room_remove_request>(2, 2))->status, data_status::none);
}

} // namespace
} // namespace tav
