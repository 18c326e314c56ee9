/*
 * Computes SHA-512 digests of memory and of files; the base-58 forms encode the raw digest that
 * their plain counterparts return.
 */
#include "crypto/content_hash.h"

#include "crypto/base58.h"
#include "crypto/hash_impl.h"

#include <fstream>

namespace tav {

std::string content_hash(std::string_view bytes)
{
    sha512_hash hash;
    hash.update(bytes.data(), bytes.size());
    return hash.final();
}

std::string content_hash_base58(std::string_view bytes)
{
    return base58_encode(content_hash(bytes));
}

std::string file_hash(const std::string& file_path)
{
    sha512_hash hash;
    std::ifstream in(file_path, std::ios::binary);
    std::string chunk(file_hash_chunk_bytes, '\0');
    while (in) {
        in.read(chunk.data(), static_cast<std::streamsize>(chunk.size()));
        // The final read usually comes up short and puts the stream in a failed state, yet its
        // bytes still count, so gcount decides: a file of 1,048,586 bytes yields reads of
        // 1,048,576 and then 10.
        const auto count = in.gcount();
        if (count <= 0)
            break;
        hash.update(chunk.data(), static_cast<std::size_t>(count));
    }
    return hash.final();
}

std::string file_hash_base58(const std::string& file_path)
{
    return base58_encode(file_hash(file_path));
}

} // namespace tav
