// Base-58 text of raw bytes (the Bitcoin alphabet), the system's text form of hashes: each
// leading zero byte becomes one '1', the rest is the big-endian number's digits. Never fails.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tav {

std::string base58_encode(const void* data, std::size_t size);
std::string base58_encode(std::string_view bytes);

} // namespace tav
