// The receiving side of a sealed box, on a second library: X25519 of the private key and
// the ephemeral key, SHA-256 of the secret as the AES key, the first 44 bytes as additional
// data. Throws or answers empty when the box does not open.
#pragma once

#include "crypto/aes_gcm.h"
#include "crypto/x25519_encrypter.h"

#include <sodium.h>

#include <string>
#include <string_view>

namespace tav::test {

inline std::string scalarmult(std::string_view scalar, std::string_view point)
{
    std::string out(32, '\0');
    if (crypto_scalarmult(reinterpret_cast<unsigned char*>(out.data()), reinterpret_cast<const unsigned char*>(scalar.data()),
                          reinterpret_cast<const unsigned char*>(point.data())) != 0)
        return {};
    return out;
}

inline std::string open_sealed(std::string_view private_key, std::string_view sealed)
{
    if (sealed.size() < x25519_encrypter::overhead_size)
        return {};
    const std::string shared = scalarmult(private_key, sealed.substr(0, 32));
    if (shared.empty())
        return {};
    unsigned char key[crypto_hash_sha256_BYTES];
    crypto_hash_sha256(key, reinterpret_cast<const unsigned char*>(shared.data()), shared.size());
    return aes_gcm(key, sizeof key).decrypt_with_header(sealed, 32);
}

} // namespace tav::test
