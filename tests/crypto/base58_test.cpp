/*
 * Checks base58 in both directions against fixed pairs, then the decoder's refusals, the accepted
 * input types and the random text generator. Encoding treats the bytes as one big-endian number
 * and writes a '1' for each leading zero byte, so decoding restores the exact length. A bad
 * character makes the whole result empty.
 */
#include "crypto/base58.h"

#include "crypto/random.h"
#include "unhex.h"

#include <gtest/gtest.h>

#include <cryptopp/secblock.h>

#include <vector>

namespace tav {
namespace {

using namespace std::string_view_literals;

TEST(base58, known_answers_both_ways)
{
    // The common alphabet's published examples.
    struct row {
        const char* hex;
        const char* text;
    };
    // Digit 0 is '1' and digit 1 is '2': 0x39 = 57 is the last digit, 'z', and 0x3a = 58 = 1 * 58
    // + 0 gives "21".
    const row rows[] = {
        {"", ""},
        {"00", "1"},
        {"000000", "111"},
        {"39", "z"},
        {"3a", "21"},
        {"61", "2g"},
        {"626262", "a3gV"},
        {"636363", "aPEr"},
        {"73696d706c792061206c6f6e6720737472696e67", "2cFupjhnEsSn59qHXstmK2ffpLv2"},
        {"00eb15231dfceb60925886b67d065299925915aeb172c06647", "1NS17iag9jJgTHD1VXjvLCEnZuQ3rJDE9L"},
        {"516b6fcd0f", "ABnLTmg"},
        {"bf4f89001e670274dd", "3SEo3LWLoPntC"},
        {"572e4794", "3EFU7m"},
        {"ecac89cad93923c02321", "EJDM8drfXA6uyA"},
        {"10c8511e", "Rt5zm"},
        {"00000000000000000000", "1111111111"},
        {"000111d38e5fc9071ffcd20b4a763cc9ae4f252bb4e48fd66a835e252ada93ff480d6dd43dc62a641155a5",
            "123456789ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.text);
        const std::string bytes = test::unhex(r.hex);
        EXPECT_EQ(base58_encode(bytes), r.text);
        EXPECT_EQ(base58_decode(r.text), bytes);
    }
}

TEST(base58, decoder_refuses_and_stops)
{
    for (auto text : {" 2g"sv, "2g "sv, "2 g"sv, "0"sv, "O"sv, "I"sv, "l"sv, "+"sv, "/"sv, "2g\x80"sv, "\n"sv})
        EXPECT_EQ(base58_decode(text), "") << text;
    // A NUL ends the text, so the invalid '0' behind it is not reached.
    EXPECT_EQ(base58_decode("2g\0zz0"sv), "a");
    EXPECT_EQ(base58_decode("11\0z"sv), std::string(2, '\0'));
    EXPECT_EQ(base58_decode(nullptr, 4), "");
}

TEST(base58, leading_zeros_and_input_forms_survive)
{
    std::string bytes = random_bytes(64);
    bytes[0] = bytes[1] = '\0';
    // A nonzero third byte fixes the number of leading zeros at two, whatever the random bytes
    // were.
    bytes[2] = '\x01';
    const std::string text = base58_encode(bytes);
    EXPECT_EQ(text.substr(0, 3), "11" + std::string(1, text[2]));
    EXPECT_NE(text[2], '1');
    // A byte takes about 1.37 digits, so 64 bytes need at most 88.
    EXPECT_LE(text.size(), 88u);
    EXPECT_EQ(base58_decode(text), bytes);

    const std::vector<std::uint32_t> units = {0x00000000, 0xfffefdfc};
    const std::string_view memory(reinterpret_cast<const char*>(units.data()), 8);
    EXPECT_EQ(base58_encode(std::span<const std::uint32_t>(units)), base58_encode(memory));
    const CryptoPP::SecByteBlock block(reinterpret_cast<const CryptoPP::byte*>("a3gV"), 4);
    EXPECT_EQ(base58_decode(block), "bbb");
    EXPECT_EQ(base58_encode(make_block("bbb", 3)), "a3gV");
    const std::uint32_t text_units[] = {0x56673361}; // "a3gV" in little-endian memory
    EXPECT_EQ(base58_decode(std::span<const std::uint32_t>(text_units)), "bbb");
}

TEST(base58, random_texts)
{
    // The argument counts random bytes before encoding, not characters: 32 bytes give up to 44.
    const std::string a = base58_random(32);
    EXPECT_LE(a.size(), 44u);
    EXPECT_EQ(base58_decode(a).size(), 32u);
    EXPECT_NE(a, base58_random(32));
    const std::size_t n = base58_decode(base58_random(1, 3)).size();
    EXPECT_TRUE(n >= 1 && n <= 3) << n;
}

} // namespace
} // namespace tav
