/*
 * Checks how the sixteen values of socket_error, 0 to 15, travel: as text through the exception
 * and the stream operator, as small packets that are made or patched and then decoded, and as
 * boost and standard error codes. The packet tests close the loop, so what one function writes
 * another must read back as the same number. Decoding also has to answer 0 for input that cannot
 * be an error packet.
 */
#include "net/socket_error.h"
#include "net/socket_error_category.h"
#include "net/socket_error_exception.h"
#include "net/socket_error_packet.h"

#include <gtest/gtest.h>

#include <boost/system/error_code.hpp>

#include <sstream>
#include <system_error>
#include <string>

namespace tav {
namespace {

// Indexed by the numeric value of the code, so the order here must follow the enumeration: the
// last entry, at 15, is the text of invalid_size, whose value the category test below expects to
// be 15.
const char* const texts[] = {
    "None",           "Error",           "Exception",         "Invalid",           "Invalid Access", "Invalid Data",
    "Invalid Decryption", "Invalid Encryption", "Invalid Hash", "Invalid Key",       "Invalid Notify", "Invalid Request",
    "Invalid Response", "Invalid Session", "Invalid Signature", "Invalid Size",
};

std::string printed(socket_error code)
{
    std::ostringstream out;
    out << code;
    return out.str();
}

TEST(socket_error, every_code_has_its_text_and_survives_an_error_packet)
{
    for (int value = 0; value < 16; ++value) {
        SCOPED_TRACE(value);
        auto code = static_cast<socket_error>(value);
        EXPECT_STREQ(socket_error_exception(code).what(), texts[value]);
        EXPECT_EQ(printed(code), texts[value]);
        // Made anew each round, as a packet may have any length from 1 to 27 bytes and the code
        // must come back from every one.
        for (int round = 0; round < 50; ++round) {
            std::string packet = make_socket_error_packet(code);
            ASSERT_GE(packet.size(), 1u);
            ASSERT_LE(packet.size(), 27u);
            ASSERT_EQ(decode_socket_error_packet(packet.size(), packet.data()), value);
            ASSERT_EQ(decode_socket_error_packet(packet.data(), packet.size()), value);
            ASSERT_EQ(socket_error_exception(packet.data(), packet.size()).get(), value);
        }
    }
}

TEST(socket_error, packet_code_is_set_whatever_the_first_byte)
{
    for (int first : {0, 1, 127, 128, 254, 255}) {
        for (std::size_t size : {1u, 2u, 27u}) {
            for (int value = 0; value < 16; ++value) {
                // At size 1 the byte set next replaces all of the filler, so the setter has
                // nothing but that one byte to carry the code in.
                std::string packet(size, '\x9c');
                packet[0] = static_cast<char>(first);
                set_socket_error_packet_code(packet, static_cast<socket_error>(value));
                ASSERT_EQ(decode_socket_error_packet(packet.size(), packet.data()), value)
                    << "first " << first << " size " << size;
            }
        }
    }
}

TEST(socket_error, decoding_refuses_what_is_not_an_error_packet)
{
    // Twenty-eight bytes is one more than the longest packet, so the full string is refused like
    // the null pointer and the zero size.
    std::string bytes(28, '\x01');
    EXPECT_EQ(decode_socket_error_packet(nullptr, 5), 0);
    EXPECT_EQ(decode_socket_error_packet(bytes.data(), 0), 0);
    EXPECT_EQ(decode_socket_error_packet(bytes.data(), 28), 0);
    // A sum of 16 to 27 is handed on; its text is empty.
    std::string sixteen(16, '\x01');
    socket_error_exception e(sixteen.size(), sixteen.data());
    EXPECT_EQ(e.get(), 16);
    EXPECT_STREQ(e.what(), "");
    EXPECT_EQ(printed(static_cast<socket_error>(16)), "");
}

TEST(socket_error, category_prints_numbers_and_none_is_success)
{
    boost::system::error_code size = socket_error::invalid_size;
    EXPECT_STREQ(size.category().name(), "socket_error");
    EXPECT_EQ(size.message(), "15");
    EXPECT_EQ(size.value(), 15);
    EXPECT_TRUE(size.failed());
    EXPECT_TRUE(size == socket_error::invalid_size);
    EXPECT_FALSE(size == socket_error::invalid_data);
    std::error_code standard = size;
    EXPECT_EQ(standard.value(), 15);
    EXPECT_STREQ(standard.category().name(), "socket_error");

    boost::system::error_code none = socket_error::none;
    EXPECT_FALSE(none.failed());
    EXPECT_EQ(&make_error_code(socket_error::none).category(), &socket_error_category::instance());
    EXPECT_STREQ(socket_error_exception().what(), "None");
}

} // namespace
} // namespace tav
