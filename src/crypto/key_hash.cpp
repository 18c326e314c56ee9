/*
 * Feeds the keys into one running message without separators, which equals hashing their
 * concatenation.
 */
#include "crypto/key_hash.h"

#include "crypto/hash_impl.h"

namespace tav {

std::string make_key_hash(std::string_view dilithium_public_key, std::string_view ed25519_public_key,
                          std::string_view kyber_public_key)
{
    sha512_hash hash;
    hash.update(dilithium_public_key);
    hash.update(ed25519_public_key);
    hash.update(kyber_public_key);
    return hash.final();
}

} // namespace tav
