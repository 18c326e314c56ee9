/*
 * Turns the public keys of an accepted request into the hash that names its sender.
 */
#include "net/handshake_request_view.h"

#include "crypto/key_hash.h"

namespace tav {

std::string handshake_request_view::key_hash() const
{
    // Hashing three empty views would still give a 64-byte digest, which looks like a real sender.
    if (empty())
        return {};
    return make_key_hash(dilithium_public_key(), ed25519_public_key(), kyber_public_key());
}

} // namespace tav
