/*
 * Condenses a party's three public keys into one SHA-512 digest of 64 raw bytes, not hex text.
 */
#include "net/key_hash.h"

#include <cryptopp/sha.h>

namespace tav {

std::string make_key_hash(std::string_view dilithium_public_key, std::string_view ed25519_public_key,
                          std::string_view kyber_public_key)
{
    CryptoPP::SHA512 hash;
    // The parts are hashed as one run of bytes, so changing their order changes every key hash.
    for (std::string_view part : {dilithium_public_key, ed25519_public_key, kyber_public_key})
        hash.Update(reinterpret_cast<const CryptoPP::byte*>(part.data()), part.size());
    std::string digest(CryptoPP::SHA512::DIGESTSIZE, '\0');
    hash.Final(reinterpret_cast<CryptoPP::byte*>(digest.data()));
    return digest;
}

} // namespace tav
