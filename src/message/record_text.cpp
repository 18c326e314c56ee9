/*
 * Turns ids, numbers and hashes into log text, with both integer widths sharing one byte-splitting
 * template.
 */
#include "message/record_text.h"

#include "core/hex.h"
#include "crypto/base58.h"

namespace tav::record_text {

namespace {

template <class T>
std::string hex_of(T value)
{
    unsigned char bytes[sizeof(T)];
    // Shifting, not copying memory, keeps the order the same on any host: 0x0102 as a 32-bit value
    // gives 02010000.
    for (std::size_t i = 0; i < sizeof(T); ++i)
        bytes[i] = static_cast<unsigned char>(value >> (8 * i));
    return to_hex(bytes, sizeof(T));
}

} // namespace

std::string hex_le(std::uint32_t value)
{
    return hex_of(value);
}

std::string hex_le(std::uint64_t value)
{
    return hex_of(value);
}

std::string hex_le_or_nothing(std::uint64_t value)
{
    // Plain hex_le would print sixteen zeros for 0.
    return value == 0 ? std::string() : hex_of(value);
}

std::string base58_or_nothing(const std::string& bytes)
{
    return bytes.empty() ? std::string() : base58_encode(bytes);
}

} // namespace tav::record_text
