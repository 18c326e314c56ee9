// The characters a viewer acts on or shows as nothing, other than the controls: Unicode's
// format characters (general category Cf: bidirectional controls, zero-width characters,
// joiners, invisible operators, tags, the byte order mark, ...), its default-ignorable code
// points (the format characters' invisible kin of other categories: variation selectors, the
// combining grapheme joiner, the Hangul fillers, ..., and the code points kept unassigned for
// more of them), and the line and paragraph separators (Zl, Zp). Read by the log escape, so
// that none reaches a log line or a console screen raw, where "ad" and "min" around any of
// them would read as "admin". Constant; any thread.
#pragma once

#include <array>

namespace tav {

// A run of code points, both ends included.
struct code_point_range
{
    char32_t first = 0;
    char32_t last = 0;
};

// Every code point of categories Cf, Zl and Zp or of Default_Ignorable_Code_Point, in
// ascending order, no two ranges touching: 4208 code points, 172 of the categories and 4174
// ignorable ones, 138 of them both. As Unicode 15.0 has them (the machine's ICU 72), which
// 15.1 to 17.0 leave unchanged. A newer Unicode may add some: derive the list again then, from
// the character database, not by hand.
inline constexpr std::array<code_point_range, 25> format_characters = {{
    {0x00ad, 0x00ad},   // soft hyphen
    {0x034f, 0x034f},   // combining grapheme joiner: a mark that shows nothing
    {0x0600, 0x0605},   // Arabic number signs, spanning the digits that follow
    {0x061c, 0x061c},   // Arabic letter mark
    {0x06dd, 0x06dd},   // Arabic end of ayah
    {0x070f, 0x070f},   // Syriac abbreviation mark
    {0x0890, 0x0891},   // Arabic pound and piastre marks above
    {0x08e2, 0x08e2},   // Arabic disputed end of ayah
    {0x115f, 0x1160},   // Hangul choseong and jungseong fillers: letters that show nothing
    {0x17b4, 0x17b5},   // Khmer inherent vowels: marks that show nothing
    {0x180b, 0x180f},   // Mongolian free variation selectors and vowel separator
    {0x200b, 0x200f},   // zero-width space, non-joiner and joiner; left-to-right and right-to-left marks
    {0x2028, 0x202e},   // line and paragraph separators; bidirectional embeddings and overrides
    {0x2060, 0x206f},   // word joiner, invisible operators, isolates, deprecated format characters;
                        // U+2065, unassigned, kept for more of them
    {0x3164, 0x3164},   // Hangul filler
    {0xfe00, 0xfe0f},   // variation selectors
    {0xfeff, 0xfeff},   // byte order mark (zero-width no-break space)
    {0xffa0, 0xffa0},   // halfwidth Hangul filler
    {0xfff0, 0xfffb},   // unassigned, kept for ignorables; interlinear annotation marks
    {0x110bd, 0x110bd}, // Kaithi number sign
    {0x110cd, 0x110cd}, // Kaithi number sign above
    {0x13430, 0x1343f}, // Egyptian hieroglyph format controls
    {0x1bca0, 0x1bca3}, // shorthand format controls
    {0x1d173, 0x1d17a}, // musical beam and phrase controls
    {0xe0000, 0xe0fff}, // language tag, tags, variation selectors 17 to 256; the rest unassigned,
                        // kept for ignorables
}};

// Whether the code point is one of `format_characters`.
bool is_format_character(char32_t point);

} // namespace tav
