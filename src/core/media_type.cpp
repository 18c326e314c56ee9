/*
 * Tells whether a file extension belongs to a media kind by binary search in fixed lists. One
 * macro generates the same overloads for each kind: narrow text is searched as given, wide text
 * first becomes UTF-8 with A to Z lowered, and a path is cut down to its extension. The kinds
 * overlap: "gif" and "webp" are both animated_image and image.
 */
#include "core/media_type.h"

#include "core/file_util.h"

#include <algorithm>
#include <array>
#include <stdexcept>

namespace tav {

namespace {

// Sorted byte-wise: the lookups are binary searches.
constexpr std::array<std::string_view, 4> animated_image_list = {"apng", "avif", "gif", "webp"};
constexpr std::array<std::string_view, 23> audio_list = {
    "aif", "aifc", "aiff", "au", "caf", "flac", "htk", "iff", "mat4", "mat5", "mp3", "ogg",
    "opus", "paf", "pvf", "sd2", "sf", "snd", "svx", "voc", "w64", "wav", "xi"};
constexpr std::array<std::string_view, 20> image_list = {
    "bmp", "cur", "gif", "icns", "ico", "jpeg", "jpg", "pbm", "pgm", "png",
    "ppm", "svg", "svgz", "tga", "tif", "tiff", "wbmp", "webp", "xbm", "xpm"};
constexpr std::array<std::string_view, 5> video_list = {"3gp", "mkv", "mp4", "ts", "webm"};

template <std::size_t N>
constexpr bool sorted(const std::array<std::string_view, N>& list)
{
    return std::is_sorted(list.begin(), list.end());
}
// A list out of byte order would make the search miss entries that are there, so it stops the
// build instead. Digits sort before letters, which puts "3gp" first.
static_assert(sorted(animated_image_list) && sorted(audio_list) && sorted(image_list) && sorted(video_list));

bool contains(std::span<const std::string_view> list, std::string_view extension)
{
    auto it = std::lower_bound(list.begin(), list.end(), extension);
    // lower_bound gives the first entry not less than the text: "jpe" lands on "jpeg", so equality
    // must still be checked.
    return it != list.end() && *it == extension;
}

std::string utf8_lower(std::wstring_view wide)
{
    std::string out;
    for (wchar_t wc : wide) {
        auto c = static_cast<std::uint32_t>(wc);
        // Above the last Unicode code point there is nothing to encode. A negative wchar_t turns
        // into a huge unsigned value and is caught here too; the exception reaches the caller of
        // the wide lookup.
        if (c > 0x10ffff)
            throw std::range_error("wstring_convert::to_bytes");
        if (c >= 'A' && c <= 'Z')
            c += 'a' - 'A';
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            // The lead byte carries the high bits and each following byte six more: 0xC9 gives
            // 0xC3 0x89.
            out += static_cast<char>(0xc0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3f));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xe0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3f));
            out += static_cast<char>(0x80 | (c & 0x3f));
        } else {
            out += static_cast<char>(0xf0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3f));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3f));
            out += static_cast<char>(0x80 | (c & 0x3f));
        }
    }
    return out;
}

bool contains_path(std::span<const std::string_view> list, const boost::filesystem::path& file)
{
    auto extension = get_extension(file, false);
    return !extension.empty() && contains(list, extension);
}

} // namespace

// The header undefines its macro of this name, so it can be defined again here with bodies; the
// two sets of signatures must match. Null pointers are replaced before a string_view is built,
// which would be undefined from null. The std::string form goes through c_str(), so its text ends
// at the first NUL.
#define TAV_MEDIA_LOOKUPS(kind)                                                                          \
    std::span<const std::string_view> kind##_extensions() { return kind##_list; }                        \
    bool is_##kind(std::string_view extension) { return contains(kind##_list, extension); }              \
    bool is_##kind(const char* extension) { return contains(kind##_list, extension ? extension : ""); }  \
    bool is_##kind(const std::string& extension) { return contains(kind##_list, extension.c_str()); }    \
    bool is_##kind(std::wstring_view extension) { return contains(kind##_list, utf8_lower(extension)); } \
    bool is_##kind(const wchar_t* extension)                                                             \
    {                                                                                                    \
        return is_##kind(std::wstring_view(extension ? extension : L""));                                \
    }                                                                                                    \
    bool is_##kind(const std::wstring& extension) { return is_##kind(std::wstring_view(extension)); }  \
    bool is_##kind(const boost::filesystem::path& file) { return contains_path(kind##_list, file); }

// The macro pastes the kind into the list's name, so each kind needs its own _list array above.
TAV_MEDIA_LOOKUPS(animated_image)
TAV_MEDIA_LOOKUPS(audio)
TAV_MEDIA_LOOKUPS(image)
TAV_MEDIA_LOOKUPS(video)

} // namespace tav
