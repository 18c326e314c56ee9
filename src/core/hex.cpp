/*
 * Writes each byte as two characters from a sixteen-entry digit table, high half first, so 0x2f
 * becomes "2f".
 */
#include "core/hex.h"

namespace tav {

std::string to_hex(const void* data, std::size_t size)
{
    static constexpr char digits[] = "0123456789abcdef";
    // Unsigned, so that shifting a byte above 0x7f cannot give a negative index.
    const auto* bytes = static_cast<const unsigned char*>(data);
    std::string text(size * 2, '\0');
    for (std::size_t i = 0; i < size; ++i) {
        text[2 * i] = digits[bytes[i] >> 4];
        text[2 * i + 1] = digits[bytes[i] & 0x0f];
    }
    return text;
}

} // namespace tav
