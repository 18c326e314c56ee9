/*
 * Adds the secret-sharing operations to the stored pair. Encapsulating uses the public half and
 * decapsulating the private one, and the resulting secret goes straight into AES-GCM as its key.
 */
#include "crypto/kyber_object.h"

#include "crypto/aes_gcm.h"
#include "crypto/kyber_util.h"
#include "crypto/pqc/kyber.h"

namespace tav {

std::string kyber_object::decapsulate(std::string_view ciphertext) const
{
    // The routine below takes no lengths, so the ciphertext size is checked here; the private
    // key's was checked when it was stored.
    if (private_key().empty() || ciphertext.size() != kyber_ciphertext_bytes)
        return {};
    std::string secret(kyber_shared_secret_bytes, '\0');
    if (kyber_decapsulate(reinterpret_cast<std::uint8_t*>(secret.data()),
            reinterpret_cast<const std::uint8_t*>(ciphertext.data()),
            reinterpret_cast<const std::uint8_t*>(private_key().data()))
        != 0)
        return {};
    return secret;
}

std::string kyber_object::decrypt(std::string_view kem_ciphertext, std::string_view box) const
{
    std::string secret = decapsulate(kem_ciphertext);
    // Stops before a cipher is built with an empty key.
    if (secret.empty())
        return {};
    aes_gcm cipher(std::move(secret));
    return cipher.decrypt(box);
}

std::string kyber_object::encapsulate(std::string& ciphertext) const
{
    return kyber_util::encapsulate(public_key(), ciphertext);
}

std::string kyber_object::encrypt(std::string& kem_ciphertext, std::string_view data) const
{
    return kyber_util::seal(encapsulate(kem_ciphertext), data);
}

} // namespace tav
