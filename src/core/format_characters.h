// The characters a viewer acts on or hides instead of showing, other than the controls:
// Unicode's format characters (general category Cf: bidirectional controls, zero-width
// characters, joiners, invisible operators, tags, the byte order mark, ...) and the line and
// paragraph separators (Zl, Zp). Read by the log escape, so that none reaches a log line or a
// console screen raw. Constant; any thread.
#pragma once

#include <array>

namespace tav {

// A run of code points, both ends included.
struct code_point_range
{
    char32_t first = 0;
    char32_t last = 0;
};

// Every code point of categories Cf, Zl and Zp in Unicode 15.1 (whose format characters are
// those of 15.0, the version this list was derived from, with the machine's ICU 72), in
// ascending order, no two ranges touching. 172 code points. A newer Unicode may add format
// characters: derive the list again then, from the character database, not by hand.
inline constexpr std::array<code_point_range, 21> format_characters = {{
    {0x00ad, 0x00ad},   {0x0600, 0x0605},   {0x061c, 0x061c},   {0x06dd, 0x06dd},   {0x070f, 0x070f},
    {0x0890, 0x0891},   {0x08e2, 0x08e2},   {0x180e, 0x180e},   {0x200b, 0x200f},   {0x2028, 0x202e},
    {0x2060, 0x2064},   {0x2066, 0x206f},   {0xfeff, 0xfeff},   {0xfff9, 0xfffb},   {0x110bd, 0x110bd},
    {0x110cd, 0x110cd}, {0x13430, 0x1343f}, {0x1bca0, 0x1bca3}, {0x1d173, 0x1d17a}, {0xe0001, 0xe0001},
    {0xe0020, 0xe007f},
}};

// Whether the code point is one of `format_characters`.
bool is_format_character(char32_t point);

} // namespace tav
