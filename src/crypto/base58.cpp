/*
 * Converts between bytes and base 58 text by long multiplication on an array of digits with the
 * lowest digit last. Each input unit multiplies the number so far by the input base and adds
 * itself as the carry. Leading zeros do not change a number's value, so both directions count them
 * apart and put them back in front. The other overloads only forward to the pointer forms.
 */
#include "crypto/base58.h"

#include "crypto/random.h"

#include <cryptopp/secblock.h>

#include <array>
#include <vector>

namespace tav {

namespace {

// A character's position is its digit: '1' is 0 and 'z' is 57.
constexpr std::string_view alphabet = "123456789ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz";

// The digit of each byte value, or -1 outside the alphabet.
constexpr std::array<std::int8_t, 256> digits = [] {
    std::array<std::int8_t, 256> table{};
    table.fill(-1);
    for (std::size_t i = 0; i < alphabet.size(); ++i)
        table[static_cast<unsigned char>(alphabet[i])] = static_cast<std::int8_t>(i);
    return table;
}();

} // namespace

std::string base58_encode(const void* data, std::size_t size)
{
    const auto* begin = static_cast<const unsigned char*>(data);
    // Null data counts as empty, whatever the size says.
    const auto* end = begin ? begin + size : begin;
    std::size_t zeroes = 0;
    while (begin != end && *begin == 0) {
        ++begin;
        ++zeroes;
    }
    // log(256) / log(58) is just below 1.38: enough digits for the remaining bytes.
    std::vector<unsigned char> b58(static_cast<std::size_t>(end - begin) * 138 / 100 + 1);
    std::size_t length = 0;
    for (; begin != end; ++begin) {
        unsigned carry = *begin;
        std::size_t i = 0;
        // Bytes 00 01 00 set one zero aside; 01 gives digit 1, then 00 makes 256, which is 4 * 58
        // + 24, so the text is "15R". The loop runs past `length` only while a carry remains. The
        // carry peaks at 57 * 256 + 255 = 14847, far below overflow.
        for (auto it = b58.rbegin(); (carry != 0 || i < length) && it != b58.rend(); ++it, ++i) {
            carry += 256u * *it;
            *it = static_cast<unsigned char>(carry % 58);
            carry /= 58;
        }
        length = i;
    }
    auto it = b58.begin() + static_cast<std::ptrdiff_t>(b58.size() - length);
    while (it != b58.end() && *it == 0)
        ++it;
    std::string text(zeroes, '1');
    text.reserve(zeroes + static_cast<std::size_t>(b58.end() - it));
    for (; it != b58.end(); ++it)
        text += alphabet[*it];
    return text;
}

std::string base58_encode(std::string_view data)
{
    return base58_encode(data.data(), data.size());
}

std::string base58_encode(const CryptoPP::SecByteBlock& data)
{
    return base58_encode(data.data(), data.size());
}

std::string base58_encode(std::span<const std::uint32_t> data)
{
    return base58_encode(data.data(), data.size_bytes());
}

std::string base58_decode(const char* text, std::size_t size)
{
    if (!text)
        return {};
    // A valid text never decodes to more bytes than it has characters.
    const std::size_t max_length = size;
    const char* end = text + size;
    std::size_t zeroes = 0;
    while (text != end && *text == '1') {
        ++zeroes;
        ++text;
    }
    // log(58) / log(256) is just below 0.733; sized from the whole text, '1's included.
    std::vector<unsigned char> b256(size * 733 / 1000 + 1);
    std::size_t length = 0;
    // A zero character ends the text: whatever follows it is ignored.
    for (; text != end && *text != '\0'; ++text) {
        // The cast keeps characters above 127 from becoming negative indexes where char is signed.
        int value = digits[static_cast<unsigned char>(*text)];
        if (value < 0)
            return {};
        unsigned carry = static_cast<unsigned>(value);
        std::size_t i = 0;
        // The reverse of encoding: in "15R" the '1' is set aside, '5' gives 4, and 'R' makes 4 *
        // 58 + 24 = 256, stored as 01 00.
        for (auto it = b256.rbegin(); (carry != 0 || i < length) && it != b256.rend(); ++it, ++i) {
            carry += 58u * *it;
            *it = static_cast<unsigned char>(carry % 256);
            carry /= 256;
        }
        // A carry left over would mean the number does not fit the buffer, so the text is refused
        // rather than cut short.
        if (carry != 0)
            return {};
        length = i;
        if (length + zeroes > max_length)
            return {};
    }
    auto it = b256.begin() + static_cast<std::ptrdiff_t>(b256.size() - length);
    while (it != b256.end() && *it == 0)
        ++it;
    std::string bytes(zeroes, '\0');
    bytes.append(it, b256.end());
    return bytes;
}

std::string base58_decode(std::string_view text)
{
    return base58_decode(text.data(), text.size());
}

std::string base58_decode(const CryptoPP::SecByteBlock& text)
{
    return base58_decode(reinterpret_cast<const char*>(text.data()), text.size());
}

std::string base58_decode(std::span<const std::uint32_t> text)
{
    return base58_decode(reinterpret_cast<const char*>(text.data()), text.size_bytes());
}

std::string base58_random(std::uint64_t n)
{
    // The text's length depends on the bytes drawn: a single byte gives "1" for 0 but "21" for 58.
    return base58_encode(random_bytes(n));
}

std::string base58_random(std::uint64_t minimum, std::uint64_t maximum)
{
    return base58_encode(random_string(minimum, maximum));
}

} // namespace tav
