// Lower-case hexadecimal text of a byte buffer: two digits per byte, in byte order, with no
// separators. Never fails.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tav {

std::string to_hex(const void* data, std::size_t size);

inline std::string to_hex(std::string_view bytes)
{
    return to_hex(bytes.data(), bytes.size());
}

} // namespace tav
