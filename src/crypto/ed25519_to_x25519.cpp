/*
 * Converts 32-byte Ed25519 public keys and seeds to their X25519 counterparts through libsodium.
 * The string_view overloads forward to the pointer overloads, which check the size before the
 * library reads from a bare pointer and turn a nonzero status into an empty string.
 */
#include "crypto/ed25519_to_x25519.h"

#include <sodium/crypto_scalarmult_curve25519.h>
#include <sodium/crypto_sign_ed25519.h>

namespace tav {

namespace {

// The seed's length; libsodium's own secret key constant is 64, because it counts the public key
// appended to the seed.
constexpr std::size_t key_size = 32;

unsigned char* bytes(std::string& text)
{
    return reinterpret_cast<unsigned char*>(text.data());
}

} // namespace

std::string ed25519_to_x25519_public_key(std::string_view key)
{
    return ed25519_to_x25519_public_key(key.data(), key.size());
}

std::string ed25519_to_x25519_public_key(const void* key, std::size_t size)
{
    if (!key || size != crypto_sign_ed25519_PUBLICKEYBYTES)
        return {};
    std::string result(crypto_scalarmult_curve25519_BYTES, '\0');
    if (crypto_sign_ed25519_pk_to_curve25519(bytes(result), static_cast<const unsigned char*>(key)) != 0)
        return {};
    return result;
}

std::string ed25519_to_x25519_private_key(std::string_view key)
{
    return ed25519_to_x25519_private_key(key.data(), key.size());
}

std::string ed25519_to_x25519_private_key(const void* key, std::size_t size)
{
    // The library's secret key is seed | public key, but it reads only the seed.
    if (!key || size != key_size)
        return {};
    std::string result(crypto_scalarmult_curve25519_BYTES, '\0');
    // The library hashes the seed as signing does, so the result pairs with the converted public
    // key.
    if (crypto_sign_ed25519_sk_to_curve25519(bytes(result), static_cast<const unsigned char*>(key)) != 0)
        return {};
    return result;
}

} // namespace tav
