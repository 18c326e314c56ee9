// Value forms shared by the records' text forms (log lines): numbers as their bytes in
// hexadecimal, hashes in base 58. Internal to the message layer's record printers.
#pragma once

#include <cstdint>
#include <string>

namespace tav::record_text {

// The value's bytes least significant first, two lower-case hex digits each: 1 as a 32-bit
// value prints 01000000.
std::string hex_le(std::uint32_t value);
std::string hex_le(std::uint64_t value);
// hex_le of a non-zero id; nothing for 0.
std::string hex_le_or_nothing(std::uint64_t value);
// Base 58 of the bytes; nothing for no bytes.
std::string base58_or_nothing(const std::string& bytes);

} // namespace tav::record_text
