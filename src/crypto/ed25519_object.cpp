/*
 * Signs and verifies through the signer and verifier that the base class exposes, either of which
 * is null when its half is absent. Signing answers unusable input with an empty string, while
 * verification leaves the length rules to ed25519_util.
 */
#include "crypto/ed25519_object.h"

#include "crypto/ed25519_util.h"

#include <cryptopp/cryptlib.h>
#include <cryptopp/xed25519.h>

namespace tav {

std::string ed25519_object::sign(std::string_view message)
{
    return sign(message.data(), message.size());
}

std::string ed25519_object::sign(const void* message, std::size_t size)
{
    if (!signer() || !message || !size)
        return {};
    // SignMessage writes through a raw pointer, so the string needs all 64 bytes beforehand.
    std::string signature(signature_size, '\0');
    // Ed25519 signing is deterministic: it draws nothing from the generator, so none is seeded.
    const std::size_t length = signer()->SignMessage(CryptoPP::NullRNG(), static_cast<const CryptoPP::byte*>(message), size,
        reinterpret_cast<CryptoPP::byte*>(signature.data()));
    if (length == 0)
        return {};
    return signature;
}

bool ed25519_object::verify(std::string_view message, std::string_view signature)
{
    return verify(message.data(), message.size(), signature.data(), signature.size());
}

bool ed25519_object::verify(const void* message, std::size_t message_size, const void* signature,
    std::size_t signature_size)
{
    if (!verifier())
        return false;
    // Unlike sign, the helper lets an empty message through to the library, so there the signature
    // itself decides.
    return ed25519_util::verify(*verifier(), message, message_size, signature, signature_size);
}

} // namespace tav
