// The frame: header, body and random padding; reading a frame back positionally.
#include "message_test_util.h"

#include <gtest/gtest.h>

#include <set>

namespace tav {
namespace {

using test::bytes;
using test::body_of;
using test::ping_frame;

// Every padding is one str that takes the frame up to the next multiple of the block and
// never past it; a frame that already ends on one gets between 1 and a whole block.
TEST(frame_codec, padding_stays_inside_its_block)
{
    const struct
    {
        std::uint16_t padding;
        std::size_t largest;
    } rows[] = {{64, 50}, {16, 2}, {7, 7}, {1, 1}, {300, 284}, {40000, 39984}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.padding);
        std::set<std::size_t> lengths;
        for (int i = 0; i < 200; ++i) {
            const std::string frame = ping_frame(row.padding);
            std::size_t offset = 0;
            unpack_bounded(frame.data(), frame.size(), offset);
            unpack_bounded(frame.data(), frame.size(), offset);
            const std::size_t body_end = offset;
            const auto padding = unpack_bounded(frame.data(), frame.size(), offset);
            ASSERT_EQ(offset, frame.size());
            ASSERT_EQ(padding.get().type, msgpack::type::STR);
            const std::size_t length = padding.get().via.str.size;
            const std::size_t header = frame.size() - body_end - length;
            ASSERT_EQ(header, length < 32 ? 1u : length < 256 ? 2u : 3u);
            ASSERT_GE(length, 1u);
            ASSERT_LE(length, row.largest);
            lengths.insert(length);
        }
        if (row.largest <= 7) {
            EXPECT_EQ(lengths.size(), row.largest);
        }
    }
    // The padding never changes the header and body before it.
    EXPECT_EQ(ping_frame(64).substr(0, 14), bytes("94 01 06 03 01 91 95 01 07 00 40 cd 01 2c"));
}

TEST(frame_codec, reads_positionally)
{
    data_request request(3, 6);
    request.sender_id = 9;
    request.padding = 16;
    request.timestamp = 55;
    request.deserialize(bytes("94 01 06 03 01 91 92 05 07"));
    EXPECT_EQ(request.flags.load(), 5u);
    EXPECT_EQ(request.id, 7u);
    EXPECT_EQ(request.sender_id, 9u);
    EXPECT_EQ(request.padding, 16);
    EXPECT_EQ(request.timestamp, 55u);
    // The received header only has to be well formed; the class keeps its own.
    request.deserialize(bytes("94 02 08 cd 0f a0 09 91 95 00 00 00 00 00"));
    EXPECT_EQ(request.kind, 1);
    EXPECT_EQ(request.area, 6);
    EXPECT_EQ(request.type, 3);
    EXPECT_EQ(request.version, 1);

    // Trailing bytes after the body, MessagePack or not, are never read.
    request.deserialize(bytes("94 01 06 03 01 91 92 00 08 c1 c1"));
    EXPECT_EQ(request.id, 8u);
    request.deserialize(bytes("94 01 06 03 01 91 92 00 09 a1 00"));
    EXPECT_EQ(request.id, 9u);

    // A string field may arrive as bin.
    test::records_response response;
    response.deserialize(bytes("94 02 06 cd 0f b3 01 93 92 95 00 00 00 00 00 00 00 c4 02 68 69"));
    EXPECT_EQ(response.image, "hi");
}

TEST(frame_codec, refuses_malformed_frames)
{
    data_request request(3, 6);
    EXPECT_THROW(request.deserialize(bytes("94 01 06 03 01 91 95 00 ce ff ff ff ff")), msgpack::insufficient_bytes);
    EXPECT_THROW(request.deserialize(bytes("94 01 06 03 01 91 92 00 cf 00 00 00 01 00 00 00 00")), msgpack::type_error);
    EXPECT_THROW(request.deserialize(bytes("94 01 06 03 01 91 92 00 ff")), msgpack::type_error);
    EXPECT_THROW(request.deserialize(bytes("94 01 06 03 01")), msgpack::insufficient_bytes);
    EXPECT_THROW(request.deserialize(bytes("c1")), msgpack::parse_error);
    EXPECT_THROW(request.deserialize(""), msgpack::insufficient_bytes);
    EXPECT_THROW(request.unpack(nullptr, 4), msgpack::insufficient_bytes);
}

// Every record kind, filled, through serialize, the maker and back.
TEST(frame_codec, round_trip_through_the_maker)
{
    const auto response = test::filled_response();
    response->padding = 64;
    const std::string frame = response->serialize();
    const auto built = std::dynamic_pointer_cast<test::records_response>(test::make_test_message(frame));
    ASSERT_TRUE(built);
    EXPECT_EQ(built->padding, 64);
    EXPECT_EQ(built->sender_id, 0xdeadbeefu);
    EXPECT_EQ(built->image.size(), 70000u);
    ASSERT_EQ(built->packets.size(), 3u);
    EXPECT_EQ(built->packets[0]->size(), 300u);
    EXPECT_FALSE(built->packets[1]);
    const std::string body = body_of(*response);
    EXPECT_EQ(body_of(*built), body);
    EXPECT_GE(response->packed_size(), body.size());
    EXPECT_GE(frame.capacity(), frame.size());
}

} // namespace
} // namespace tav
