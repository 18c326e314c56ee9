// Bytes from lower- or upper-case hexadecimal text, for known-answer tables.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace tav::test {

// Joins two digits into one byte, the first giving the high four bits, and throws
// std::invalid_argument on an odd length or a character that is no digit; empty text gives an
// empty string.
inline std::string unhex(std::string_view text)
{
    auto digit = [](char c) -> int {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        throw std::invalid_argument("not a hexadecimal digit");
    };
    if (text.size() % 2)
        throw std::invalid_argument("odd hexadecimal length");
    std::string bytes(text.size() / 2, '\0');
    // "4a" gives 4 * 16 + 10 = 74.
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>(digit(text[2 * i]) * 16 + digit(text[2 * i + 1]));
    return bytes;
}

} // namespace tav::test
