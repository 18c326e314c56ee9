/*
 * Produces a shared secret for a public key and seals data under it; an empty string carries
 * failure from one step to the next.
 */
#include "crypto/kyber_util.h"

#include "crypto/aes_gcm.h"
#include "crypto/pqc/kyber.h"

namespace tav::kyber_util {

std::string encapsulate(std::string_view public_key, std::string& ciphertext)
{
    if (public_key.empty())
        return {};
    std::string secret(kyber_shared_secret_bytes, '\0');
    // Resized before the call, so on a failure the caller must judge by the returned secret, not
    // by the ciphertext.
    ciphertext.resize(kyber_ciphertext_bytes);
    if (kyber_encapsulate(reinterpret_cast<std::uint8_t*>(ciphertext.data()),
            reinterpret_cast<std::uint8_t*>(secret.data()), reinterpret_cast<const std::uint8_t*>(public_key.data()))
        != 0)
        return {};
    return secret;
}

std::string seal(std::string&& secret, std::string_view data)
{
    if (secret.empty())
        return {};
    aes_gcm cipher(std::move(secret));
    return cipher.encrypt(data);
}

} // namespace tav::kyber_util
