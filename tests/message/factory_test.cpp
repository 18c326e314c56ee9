// The factory: the area dispatch, the maker shape every area shares, the header reader,
// the message list, and a walk over every area's routing table.
#include "area_messages.h"
#include "message_test_util.h"

#include "message/channel/channel_messages.h"
#include "message/data_factory.h"
#include "message/data_header.h"
#include "message/data_list.h"
#include "message/fcm/fcm_messages.h"
#include "message/note/note_messages.h"
#include "message/quantum/quantum_messages.h"
#include "message/room/room_messages.h"
#include "message/server/server_messages.h"
#include "message/user/user_messages.h"

#include <gtest/gtest.h>

#include <sstream>
#include <typeinfo>

namespace tav {
namespace {

using test::bytes;
using test::error_text;
using test::frame;

// A body any data_request part reads: [[flags, id, sender_id, padding, timestamp]].
const std::string request_body = bytes("91 95 01 07 00 00 05");

// No input gives null, while input that breaks off or cannot be parsed throws, so a caller has to
// handle both outcomes.
TEST(factory, empty_input_builds_nothing)
{
    // The null pointer comes with a length of 14, so the pointer itself has to be checked before
    // anything is read.
    EXPECT_EQ(make_data(nullptr, 14), nullptr);
    EXPECT_EQ(make_data("", 0), nullptr);
    EXPECT_EQ(make_data(std::string_view()), nullptr);
    // The header is complete with its four elements, but no body follows it.
    EXPECT_THROW(make_data(bytes("94 01 06 03 01")), msgpack::insufficient_bytes);
    // c1 is the one lead byte msgpack leaves unassigned, so it cannot begin a value.
    EXPECT_THROW(make_data(bytes("c1")), msgpack::parse_error);
}

TEST(factory, areas_without_messages_and_kinds_not_served)
{
    // Two different log lines: "Invalid" when the area has no messages to offer, "Missing" when
    // the area is served but the kind is not. The word after it comes from the type alone and is
    // empty for a type without a name, such as 3010.
    const struct
    {
        const char* name;
        std::string frame;
        const char* line;
    } rows[] = {
        {"test area", frame(1, 7, 3, request_body), "Invalid ping\n"},
        {"type without a name", frame(1, 7, 3010, request_body), "Invalid \n"},
        {"area none", frame(1, 0, 1000, request_body), "Invalid add\n"},
        {"control area", frame(2, 2, 4000, request_body), "Invalid get\n"},
        {"area above the last", frame(1, 11, 3, request_body), "Invalid ping\n"},
        {"kind 4", frame(4, 6, 3, request_body), "Missing ping\n"},
        {"kind 0", frame(0, 5, 4019, request_body), "Missing get_texts\n"},
        {"room kind 5", frame(5, 5, 4000, request_body), "Missing get\n"},
        {"push notify", frame(3, 10, 1000, request_body), "Missing add\n"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Created anew for each row, so the lines compared are those of this one call.
        test::error_log log;
        const auto message = make_data(row.frame);
        EXPECT_EQ(log.lines(), row.line);
        // These frames are logged and answered with null; a type unknown to a served area throws
        // instead, as the next test shows.
        EXPECT_EQ(message, nullptr);
    }
}

// A type outside an area's rows is unknown to it, before the body is looked at.
TEST(factory, unknown_type_per_area)
{
    const struct
    {
        std::uint16_t kind;
        std::uint16_t area;
        std::uint16_t type;
        const char* text;
    } rows[] = {
        {1, 1, 4001, "Invalid: channel_get_blacklist_request_1"},
        {2, 1, 1001, "Invalid: channel_add_blacklist_response_1"},
        {3, 1, 1007, "Invalid: channel_add_role_notify_1"},   {1, 4, 4029, "Invalid: note_get_notes_request_1"},
        {2, 4, 4029, "Invalid: note_get_notes_response_1"}, {3, 5, 1009, "Invalid: room_add_text_file_notify_1"},
        {1, 5, 4031, "Invalid: room_get_file_audio_data_request_1"}, {1, 6, 4004, "Invalid: server_get_file_request_1"},
        {2, 6, 3011, "Invalid: server_remove_voip_user_response_1"}, {3, 8, 2005, "Invalid: user_edit_state_notify_1"},
        {1, 9, 3006, "Invalid: quantum_remove_texts_request_1"}, {2, 10, 1001, "Invalid: fcm_add_blacklist_response_1"},
        {1, 10, 1001, "Invalid: fcm_add_blacklist_request_1"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(error_text(frame(row.kind, row.area, row.type, request_body)), row.text);
        // A nil body would give null if the pair were routed, so getting the same error again
        // shows that the type is refused first.
        EXPECT_EQ(error_text(frame(row.kind, row.area, row.type, bytes("c0"))), row.text);
    }
}

// The maker shape, through a table of test classes routed like any area's.
TEST(factory, maker_shape)
{
    // The ping class is one level deeper than request_body, hence the extra 91 in front. The
    // values read back are id 7 and timestamp 5.
    const auto ping = test::make_test_message(frame(1, 6, 3, bytes("91") + request_body));
    ASSERT_TRUE(ping);
    EXPECT_EQ(typeid(*ping), typeid(test::ping_request));
    EXPECT_EQ(ping->id, 7u);
    EXPECT_EQ(ping->timestamp, 5u);
    EXPECT_EQ(ping->version, 1);

    EXPECT_EQ(test::make_test_message(frame(1, 6, 3, bytes("c0"))), nullptr);
    // For a routed pair the body must be nil or an array; the bare integer 5 is a type error.
    EXPECT_THROW(test::make_test_message(frame(1, 6, 3, bytes("05"))), msgpack::type_error);
    // Kind 2 with type 3 is not in the test table, so even a nil body throws here instead of
    // giving null.
    EXPECT_THROW(test::make_test_message(frame(2, 6, 3, bytes("c0"))), std::runtime_error);
    // A header of five elements reads like its first four.
    EXPECT_TRUE(test::make_test_message(bytes("95 01 06 03 01 07") + bytes("91") + request_body));
    // The header's version selects nothing.
    EXPECT_TRUE(test::make_test_message(bytes("94 03 06 cd 03 e8 09 91 92 95 00 00 00 00 00 05")));
}

TEST(factory, header_reader)
{
    const auto read_header = [](const std::string& hex) {
        const std::string packed = bytes(hex);
        std::size_t offset = 0;
        // The handle has to stay alive while the header is read, since the object made from it
        // refers to what the handle holds.
        const auto handle = unpack_bounded(packed.data(), packed.size(), offset);
        // Starts with every field at 1, so a field the input leaves out can be seen to be reset
        // rather than kept.
        data_header header(1, 1, 1, 1);
        header.msgpack_unpack(message_object(handle.get()));
        return header;
    };
    const data_header ping = read_header("94 01 06 03 01");
    EXPECT_EQ(ping.kind, 1);
    EXPECT_EQ(ping.area, 6);
    EXPECT_EQ(ping.type, 3);
    EXPECT_EQ(ping.version, 1);
    EXPECT_TRUE(ping.valid());
    // Two elements fill kind and area; type and version become 0, not the 1 they started with, and
    // the header is no longer valid.
    const data_header partial = read_header("92 01 06");
    EXPECT_EQ(partial.type, 0);
    EXPECT_EQ(partial.version, 0);
    EXPECT_FALSE(partial.valid());
    EXPECT_EQ(read_header("95 01 06 03 01 63").version, 1);

    // In order: a type of 70000, which does not fit in 16 bits; an area of -1; a type given as the
    // floating-point number 2.5; a type given as a string; a map in place of the array; and a bare
    // integer.
    for (const char* hex : {"94 01 06 ce 00 01 11 70 01", "94 01 ff 03 01", "94 01 06 cb 40 04 00 00 00 00 00 00 01",
                            "94 01 06 a1 61 01", "81 01 06", "05"}) {
        SCOPED_TRACE(hex);
        EXPECT_THROW(read_header(hex), msgpack::type_error);
    }
}

TEST(factory, data_list)
{
    data_list list;
    list.messages.push_back(std::make_shared<test::ping_request>());
    list.messages.push_back(nullptr);
    auto response = std::make_shared<test::records_response>();
    // Padding is set so that the comparison below would fail if the list wrote it out.
    response->padding = 64;
    list.messages.push_back(response);
    std::string expected;
    // Skips the null at index 1, which the list must leave out as well.
    for (const auto& message : {list.messages[0], list.messages[2]}) {
        message_packer packer(expected);
        data_header(*message).msgpack_pack(packer);
        message->pack(packer);
    }
    // No count, no enclosing array, no padding.
    EXPECT_EQ(test::hex(list.serialize()), test::hex(expected));

    data_list more;
    more.append(list);
    more.append(std::shared_ptr<data_list>());
    // Three, because append keeps the null entry and a null list adds nothing.
    EXPECT_EQ(more.messages.size(), 3u);

    // Entries the factory answers with null are left out, and reading goes on.
    {
        test::error_log log;
        more.deserialize(frame(1, 7, 3, request_body) + frame(4, 6, 3, request_body));
        EXPECT_EQ(log.lines(), "Invalid ping\nMissing ping\n");
    }
    // Reading replaces the content: the three messages appended earlier are gone although neither
    // frame produced a new one.
    EXPECT_TRUE(more.messages.empty());
    more.deserialize("");
    EXPECT_TRUE(more.messages.empty());
    // An unknown type in a served area is not skipped like the entries above; it ends the reading
    // with an exception.
    EXPECT_THROW(more.deserialize(frame(1, 6, 4004, request_body)), std::runtime_error);
    // Area 7 would only be logged, but the missing body is noticed first and throws.
    EXPECT_THROW(more.deserialize(bytes("94 01 07 03 01")), msgpack::insufficient_bytes);
}

// A list appended to itself doubles, in order.
TEST(factory, data_list_appended_to_itself)
{
    auto list = std::make_shared<data_list>();
    const auto first = std::make_shared<test::ping_request>();
    const auto second = std::make_shared<test::added_notify>();
    list->messages = {first, second};
    // Source and destination are the same vector here, so growing it during the copy could
    // invalidate what is being read.
    list->append(list);
    ASSERT_EQ(list->messages.size(), 4u);
    // Compares pointers: the list shares the messages and does not clone them.
    EXPECT_EQ(list->messages[2], first);
    EXPECT_EQ(list->messages[3], second);
}

// Every routed class: its row names its kind and type, it lives in its maker's area, and
// it comes back from its own frame as the same class with the same bytes.
TEST(factory, every_routed_class_round_trips)
{
    const struct
    {
        std::uint16_t area;
        std::span<const message_route> routes;
    } areas[] = {{1, channel_routes()}, {4, note_routes()},    {5, room_routes()},   {6, server_routes()},
                 {8, user_routes()},    {9, quantum_routes()}, {10, fcm_routes()}};
    for (const auto& area : areas) {
        for (std::size_t i = 0; i < area.routes.size(); ++i) {
            const auto& row = area.routes[i];
            // Compares each row with those before it, so every pair of rows in an area is checked
            // once for the same kind and type.
            for (std::size_t j = 0; j < i; ++j)
                EXPECT_FALSE(area.routes[j].kind == row.kind && area.routes[j].type == row.type);
            const auto message = row.make();
            std::ostringstream name;
            name << message;
            SCOPED_TRACE(name.str());
            EXPECT_EQ(message->kind, row.kind);
            EXPECT_EQ(message->area, area.area);
            EXPECT_EQ(message->type, row.type);
            const std::string first = message->serialize();
            const auto built = make_data(first);
            ASSERT_TRUE(built);
            // The dereferenced pointers give the dynamic types, so a factory that built a related
            // class instead would fail here.
            EXPECT_EQ(typeid(*built), typeid(*message));
            // Serializing again and comparing bytes covers every packed field without naming any,
            // though only with the values a fresh message holds.
            EXPECT_EQ(test::hex(built->serialize()), test::hex(first));
        }
    }
}

} // namespace
} // namespace tav
