// Terminal colour decisions for the standard streams, and 0xAARRGGBB colour values in
// their "#rrggbb" text form.
#pragma once

#include <cstdint>
#include <cstdio>
#include <iosfwd>
#include <string>
#include <string_view>

namespace tav {

// Index into every stream's word array; a non-zero word marks a stream for colour.
extern const int colorize_index;

// stdout for std::cout; stderr for std::cerr and std::clog; null for any other stream.
std::FILE* get_standard_stream(const std::ostream& stream);
bool is_terminal(const std::ostream& stream);
bool is_colorized(std::ostream& stream);

// "#rrggbb" or "rrggbb" give 0xffrrggbb; "#aarrggbb" is kept as read. A text without
// leading hexadecimal digits is reported on stderr and gives 0.
std::uint32_t parse_color(std::string_view text);
// Always "#" and six lower-case digits; the alpha byte is dropped.
std::string format_color(std::uint32_t color);

} // namespace tav
