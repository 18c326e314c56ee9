/*
 * Decides whether a stream gets colour and converts colours between text and a 32-bit value with
 * alpha in the top byte. A stream counts as colourized when it leads to a terminal or when its own
 * word at the shared index is non-zero.
 */
#include "core/color.h"

#include "core/hex.h"

#include <iostream>
#include <stdexcept>
#include <unistd.h>

namespace tav {

const int colorize_index = std::ios_base::xalloc();

std::FILE* get_standard_stream(const std::ostream& stream)
{
    // Streams are matched by address, so another stream that shares std::cout's buffer still gives
    // null.
    if (&stream == &std::cout)
        return stdout;
    if (&stream == &std::cerr || &stream == &std::clog)
        return stderr;
    return nullptr;
}

bool is_terminal(const std::ostream& stream)
{
    std::FILE* file = get_standard_stream(stream);
    return file != nullptr && ::isatty(::fileno(file)) != 0;
}

bool is_colorized(std::ostream& stream)
{
    return is_terminal(stream) || stream.iword(colorize_index) != 0;
}

std::uint32_t parse_color(std::string_view text)
{
    if (text.empty())
        return 0;
    std::string digits(text.front() == '#' ? text.substr(1) : text);
    std::uint32_t value = 0;
    try {
        value = static_cast<std::uint32_t>(std::stoul(digits, nullptr, 16));
    } catch (const std::invalid_argument& e) {
        std::cerr << e.what() << '\n';
        return 0;
    }
    // Up to seven characters leave no room for alpha digits, so the colour becomes opaque:
    // "#102030" reads as 0x00102030 and turns into 0xff102030.
    if (text.size() <= 7)
        value |= 0xff000000u;
    return value;
}

std::string format_color(std::uint32_t color)
{
    const unsigned char bytes[4] = {
        static_cast<unsigned char>(color >> 24), static_cast<unsigned char>(color >> 16),
        static_cast<unsigned char>(color >> 8), static_cast<unsigned char>(color)};
    // Alpha is the first byte, so skipping two hex digits drops it: 0xff102030 gives "#102030".
    return "#" + to_hex(bytes, sizeof bytes).substr(2);
}

} // namespace tav
