/*
 * Reduces the SecByteBlock forms and the feed-then-finish forms to the virtual calls on a pointer
 * and a size, so an implementation overrides only those.
 */
#include "crypto/hash.h"

#include <cryptopp/secblock.h>

namespace tav {

std::string hash::digest(const CryptoPP::SecByteBlock& data)
{
    return digest(data.data(), data.size());
}

void hash::update(const CryptoPP::SecByteBlock& data)
{
    update(data.data(), data.size());
}

std::string hash::final(const void* data, std::size_t size)
{
    update(data, size);
    return final();
}

std::string hash::final(const CryptoPP::SecByteBlock& data)
{
    return final(data.data(), data.size());
}

} // namespace tav
