// The ping pair: its bytes, its embedded message list and how a received list is rebuilt.
#include "message/data_factory.h"
#include "message/data_header.h"
#include "message/server/server_ping_request.h"
#include "message/server/server_ping_response.h"
#include "message/message_test_util.h"

#include <gtest/gtest.h>

#include <typeinfo>

namespace tav {
namespace {

using test::bytes;
using test::body_of;
using test::hex;

// Takes the header as hex but the body as raw bytes, so a body can be put together from pieces
// that are already packed.
std::string frame(const std::string& header_hex, const std::string& body)
{
    return bytes(header_hex) + body;
}

// [[[[flags, id, sender, padding, timestamp], status]], list]
std::string response_body(const std::string& list)
{
    // The leading 92 promises two elements, so `list` must hold exactly one packed value. It is
    // not checked here, which lets the tests pass nil or malformed entries.
    return bytes("92 91 92 95 00 07 00 00 05 00") + list;
}

TEST(server_ping, request_bytes_and_defaults)
{
    server_ping_request request;
    EXPECT_EQ(request.kind, 1);
    EXPECT_EQ(request.area, 6);
    EXPECT_EQ(request.type, 3);
    EXPECT_TRUE(request.has_flag(data::flag_response));
    EXPECT_TRUE(request.valid());
    request.id = 7;
    request.timestamp = 5;
    request.since = 300;
    // 300 does not fit in one byte and packs as cd 01 2c. The size expected on the next line is 40
    // for these 12 body bytes: it is a bound, not a measurement.
    EXPECT_EQ(hex(body_of(request)), "92 91 91 95 01 07 00 00 05 cd 01 2c");
    EXPECT_EQ(request.packed_size(), 28u + 12u);

    const auto built = make_data(request.serialize());
    ASSERT_TRUE(built);
    ASSERT_EQ(typeid(*built), typeid(server_ping_request));
    EXPECT_EQ(static_cast<const server_ping_request&>(*built).since, 300u);
}

TEST(server_ping, response_from_request_and_its_list)
{
    auto request = std::make_shared<server_ping_request>();
    request->id = 7;
    request->padding = 32;
    // Id and padding come from the request, the response flag does not. An empty list is a valid
    // answer here.
    server_ping_response response(request);
    EXPECT_EQ(response.kind, 2);
    EXPECT_EQ(response.id, 7u);
    EXPECT_EQ(response.padding, 32);
    EXPECT_FALSE(response.has_flag(data::flag_response));
    EXPECT_TRUE(response.empty());
    EXPECT_TRUE(response.valid());
    response.timestamp = 5;
    // The copied padding of 32 shows as 20. The final 90 is the empty list, which is written and
    // not left out.
    EXPECT_EQ(hex(body_of(response)), "92 91 92 95 00 07 00 20 05 00 90");
    EXPECT_EQ(response.packed_size(), 28u + 6u);
    response.status = data_status::invalid_object;
    EXPECT_FALSE(response.valid());

    // An entry is [header, body] without the entry's own padding.
    auto stored = std::make_shared<server_ping_request>();
    stored->timestamp = 9;
    stored->padding = 100;
    response.status = data_status::none;
    response.messages.push_back(stored);
    EXPECT_FALSE(response.empty());
    // The entry's padding value stays in its `data` array as 64 (100), but no padding bytes follow
    // the entry. Its header is 94 01 06 03 01 and its last byte is `since`, 0.
    EXPECT_EQ(hex(body_of(response)),
              "92 91 92 95 00 07 00 20 05 00 91 92 94 01 06 03 01 92 91 91 95 01 00 00 64 09 00");
    EXPECT_GE(response.packed_size(), body_of(response).size());

    const auto built = make_data(response.serialize());
    ASSERT_TRUE(built);
    const auto& read = dynamic_cast<const server_ping_response&>(*built);
    ASSERT_EQ(read.messages.size(), 1u);
    ASSERT_TRUE(read.messages[0]);
    EXPECT_EQ(typeid(*read.messages[0]), typeid(server_ping_request));
    EXPECT_EQ(read.messages[0]->timestamp, 9u);
}

TEST(server_ping, list_headers_grow_with_the_count)
{
    const struct
    {
        std::size_t count;
        std::string prefix;
    } rows[] = {{15, "9f"}, {16, "dc 00 10"}, {128, "dc 00 80"}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.count);
        server_ping_response response;
        // Timestamp and id must be small enough for one byte each, because the list header is
        // looked for at the fixed offset 10.
        response.timestamp = 5;
        response.id = 7;
        for (std::size_t i = 0; i < row.count; ++i)
            response.messages.push_back(std::make_shared<server_ping_request>());
        const std::string body = body_of(response);
        // Turns the length of the hex text into a byte count: "9f" has 2 characters and gives 1,
        // "dc 00 10" has 8 and gives 3.
        EXPECT_EQ(hex(body.substr(10, row.prefix.size() / 3 + 1)), row.prefix);
        EXPECT_GE(response.packed_size(), body.size());
    }
}

TEST(server_ping, received_lists)
{
    const std::string header = "94 02 06 03 01";
    const std::string entry = bytes("92 94 01 06 03 01 92 91 91 95 01 00 00 00 09 2a");
    // An area the factory does not build leaves an empty entry, and reading goes on.
    std::shared_ptr<data> built;
    {
        // The capture lives only in this block, so the error line is checked before later reads
        // can add to it. `built` is declared outside to outlive it.
        const test::error_log log;
        built = make_data(frame(header, response_body(bytes("92 92 94 01 07 03 01 91 91 95 01 00 00 00 09") + entry)));
        EXPECT_EQ(log.lines(), "Invalid ping\n");
    }
    ASSERT_TRUE(built);
    const auto& read = dynamic_cast<const server_ping_response&>(*built);
    ASSERT_EQ(read.messages.size(), 2u);
    EXPECT_FALSE(read.messages[0]);
    ASSERT_TRUE(read.messages[1]);
    EXPECT_EQ(static_cast<const server_ping_request&>(*read.messages[1]).since, 42u);

    // Written again, the empty entry is left out, so the frame reads back as it was written.
    const std::string again = built->serialize();
    const auto reread = make_data(again);
    ASSERT_TRUE(reread);
    const auto& second = dynamic_cast<const server_ping_response&>(*reread);
    ASSERT_EQ(second.messages.size(), 1u);
    ASSERT_TRUE(second.messages[0]);
    // Sizes are compared to show that nothing more is lost: the unreadable entry went at the first
    // writing, and the second writes the same amount.
    EXPECT_EQ(reread->serialize().size(), again.size());
    EXPECT_GE(built->packed_size() + built->padding, again.size());

    // A body of one element leaves the list empty.
    const auto short_body = make_data(frame(header, bytes("91 91 92 95 00 07 00 00 05 00")));
    ASSERT_TRUE(short_body);
    EXPECT_TRUE(short_body->empty());

    const struct
    {
        const char* name;
        std::string list;
    } refused[] = {
        {"entry of one object", bytes("91 91 94 01 06 03 01")},
        {"entry that is an integer", bytes("91 01")},
        {"list that is nil", bytes("c0")},
        {"entry of an unknown type", bytes("91 92 94 01 06 cd 13 87 01 91 91 95 01 00 00 00 09")},
    };
    for (const auto& row : refused) {
        SCOPED_TRACE(row.name);
        // Unlike area 7 above, type 4999 (cd 13 87) in the known area 6 refuses the whole frame.
        // The kind of exception is left open because the rows fail at different points.
        EXPECT_ANY_THROW(make_data(frame(header, response_body(row.list))));
    }
}

} // namespace
} // namespace tav
