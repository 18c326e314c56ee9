// Base 58 with the common alphabet (digits and letters without 0, O, I and l): the text form
// of user hashes, stored-file names, the server hash and the console's values. Each leading
// zero byte is one leading '1'. Decoding answers an empty string for a text that is not base
// 58 (and for the empty text); it stops at a zero character and skips no blanks. Both ways
// are quadratic: meant for identifiers, not bulk data. Stateless; nothing throws.
#pragma once

#include "crypto/secblock_fwd.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace tav {

std::string base58_encode(const void* data, std::size_t size);
std::string base58_encode(std::string_view data);
std::string base58_encode(const CryptoPP::SecByteBlock& data);
// The units' bytes as they lie in memory.
std::string base58_encode(std::span<const std::uint32_t> data);

std::string base58_decode(const char* text, std::size_t size);
std::string base58_decode(std::string_view text);
std::string base58_decode(const CryptoPP::SecByteBlock& text);
std::string base58_decode(std::span<const std::uint32_t> text);

// n random bytes in base 58.
std::string base58_random(std::uint64_t n);
// A random count of random bytes, the count drawn from [minimum, maximum], in base 58.
std::string base58_random(std::uint64_t minimum, std::uint64_t maximum);

} // namespace tav
