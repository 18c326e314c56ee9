// Media kinds by file extension. The narrow text forms look the text up as passed (no dot,
// case unchanged); the wide forms lower-case first; the path forms take the extension of
// the file name. Stateless.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include <boost/filesystem/path.hpp>

namespace tav {

#define TAV_MEDIA_LOOKUPS(kind)                                                     \
    std::span<const std::string_view> kind##_extensions();                          \
    bool is_##kind(std::string_view extension);                                     \
    bool is_##kind(const char* extension);                                          \
    bool is_##kind(const std::string& extension);                                   \
    bool is_##kind(std::wstring_view extension);                                    \
    bool is_##kind(const wchar_t* extension);                                       \
    bool is_##kind(const std::wstring& extension);                                  \
    bool is_##kind(const boost::filesystem::path& file);

TAV_MEDIA_LOOKUPS(animated_image)
TAV_MEDIA_LOOKUPS(audio)
TAV_MEDIA_LOOKUPS(image)
TAV_MEDIA_LOOKUPS(video)

#undef TAV_MEDIA_LOOKUPS

} // namespace tav
