/*
 * Checks the four-byte length that stands before a TCP message: which lengths are valid, how they
 * are written in big-endian order, and how they are read back. On a wrong size parse answers 0,
 * itself an invalid length, while assign throws and the stream operator sets the fail state; the
 * last two leave the held length alone.
 */
#include "net/tcp_message_header.h"

#include <gtest/gtest.h>

#include <sstream>
#include <stdexcept>

namespace tav {
namespace {

TEST(tcp_message_header, lengths_at_the_limits)
{
    struct row
    {
        std::uint32_t length;
        bool valid;
    };
    // 1'048'576 is 2 to the power of 20, the largest length allowed; the next number up is already
    // refused.
    for (row r : {row{0, false}, row{1, true}, row{1'048'576, true}, row{1'048'577, false}, row{0xffffffff, false}}) {
        SCOPED_TRACE(r.length);
        tcp_message_header header;
        header.set(r.length);
        EXPECT_EQ(header.valid(), r.valid);
        EXPECT_EQ(header.invalid(), !r.valid);
        EXPECT_EQ(tcp_message_header::valid(r.length), r.valid);
        // Round trip through the wire form.
        std::string wire = header.to_string();
        ASSERT_EQ(wire.size(), 4u);
        EXPECT_EQ(tcp_message_header::parse(wire.data(), wire.size()), r.length);
        tcp_message_header read;
        read.assign(wire);
        EXPECT_EQ(read.size, r.length);
    }
}

TEST(tcp_message_header, wire_form_is_big_endian_and_exactly_four_bytes)
{
    // 258 is 1 * 256 + 2, hence the final bytes 1 and 2. The explicit 4 is needed, as a literal
    // that begins with a zero byte would otherwise make an empty string.
    EXPECT_EQ(tcp_message_header::to_string(258), std::string("\x00\x00\x01\x02", 4));
    const std::string wire("\x00\x00\x01\x02\x07", 5);
    EXPECT_EQ(tcp_message_header::parse(wire.data(), 4), 258u);
    EXPECT_EQ(tcp_message_header::parse(wire.data(), 3), 0u);
    EXPECT_EQ(tcp_message_header::parse(wire.data(), 5), 0u);
    EXPECT_EQ(tcp_message_header::parse(nullptr, 4), 0u);
    EXPECT_EQ(tcp_message_header::parse(wire, 4), 258u);
    EXPECT_EQ(tcp_message_header::parse(std::string("\x00\x01", 2), 4), 0u);

    tcp_message_header header;
    EXPECT_TRUE(header.empty());
    header.assign(wire); // the fifth byte is ignored
    EXPECT_EQ(header.size, 258u);
    try {
        header.assign(wire.substr(0, 3));
        FAIL() << "no exception";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Invalid TCP message header size!");
    }
    EXPECT_EQ(header.size, 258u);
    // Taken as unsigned, -1 becomes 0xffffffff, which the limits test above shows to be invalid.
    header.set(std::int32_t{-1});
    EXPECT_EQ(header.size, 0xffffffffu);
    header.clear();
    EXPECT_TRUE(header.empty());
}

TEST(tcp_message_header, stream_operators)
{
    tcp_message_header out;
    out.set(std::uint32_t{0x01020304});
    std::stringstream stream;
    stream << out;
    EXPECT_EQ(stream.str(), "\x01\x02\x03\x04");
    tcp_message_header in;
    stream >> in;
    EXPECT_EQ(in.size, 0x01020304u);
    // The first read used up all four bytes, so this one finds none.
    stream >> in;
    EXPECT_TRUE(stream.fail());
    EXPECT_EQ(in.size, 0x01020304u);
}

} // namespace
} // namespace tav
