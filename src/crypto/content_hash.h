// The SHA-512 digest that names stored files and the content the commands compare: 64 raw
// bytes, or their base-58 text. Stateless, so any thread may call it; nothing throws but
// std::bad_alloc.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tav {

// The most a file hash reads at once.
inline constexpr std::size_t file_hash_chunk_bytes = 1'048'576;

std::string content_hash(std::string_view bytes);
std::string content_hash_base58(std::string_view bytes);

// Of a whole file, read in pieces of at most file_hash_chunk_bytes; a file that cannot be
// read gives the digest of the bytes read before the failure (none for a missing file).
std::string file_hash(const std::string& file_path);
std::string file_hash_base58(const std::string& file_path);

} // namespace tav
