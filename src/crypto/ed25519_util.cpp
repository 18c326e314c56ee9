#include "crypto/ed25519_util.h"

#include "core/hex.h"
#include "core/security_exception.h"

#include <cryptopp/xed25519.h>

#include <algorithm>
#include <ostream>

namespace tav::ed25519_util {

bool is_zero(std::string_view key)
{
    return std::all_of(key.begin(), key.end(), [](char c) { return c == 0; });
}

std::string_view public_key_of(const std::unique_ptr<CryptoPP::ed25519Verifier>& verifier)
{
    if (!verifier)
        return {};
    const auto& key = static_cast<const CryptoPP::ed25519PublicKey&>(verifier->GetPublicKey());
    return {reinterpret_cast<const char*>(key.GetPublicKeyBytePtr()), CryptoPP::ed25519PublicKey::PUBLIC_KEYLENGTH};
}

void set_public_key(std::unique_ptr<CryptoPP::ed25519Verifier>& verifier, const void* key, std::size_t size)
{
    if (!key || size != CryptoPP::ed25519PublicKey::PUBLIC_KEYLENGTH)
        throw security_exception("Invalid ed25519 public key");
    verifier.reset();
    verifier = std::make_unique<CryptoPP::ed25519Verifier>(static_cast<const CryptoPP::byte*>(key));
}

bool verify(const CryptoPP::ed25519Verifier& verifier, const void* message, std::size_t message_size,
    const void* signature, std::size_t signature_size)
{
    // The library would read the first 64 bytes of a longer signature and fill a shorter one
    // with zeros, so a valid signature ending in a zero byte would pass without it: only the
    // exact length is a signature.
    if ((!message && message_size) || !signature || signature_size != CryptoPP::ed25519PrivateKey::SIGNATURE_LENGTH)
        return false;
    return verifier.VerifyMessage(static_cast<const CryptoPP::byte*>(message), message_size,
        static_cast<const CryptoPP::byte*>(signature), signature_size);
}

void print_key(std::ostream& out, std::string_view label, std::string_view key)
{
    out << label << ": ";
    if (!key.empty() && !is_zero(key))
        out << to_hex(key);
    out << '\n';
}

} // namespace tav::ed25519_util
