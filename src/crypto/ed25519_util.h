// Helpers shared by the Ed25519 key classes; not for use elsewhere.
#pragma once

#include <cstddef>
#include <iosfwd>
#include <memory>
#include <string_view>

namespace CryptoPP {
struct ed25519Verifier;
}

namespace tav::ed25519_util {

// True for a 32-byte key read as the integer zero.
bool is_zero(std::string_view key);
// The 32 key bytes, or an empty view without a key.
std::string_view public_key_of(const std::unique_ptr<CryptoPP::ed25519Verifier>& verifier);
// Replaces the key with these 32 bytes, dropping (and so wiping) the old one first; any other
// size throws security_exception "Invalid ed25519 public key" and changes nothing.
void set_public_key(std::unique_ptr<CryptoPP::ed25519Verifier>& verifier, const void* key, std::size_t size);
// The library's verdict; a signature that is not exactly 64 bytes, or a null message of
// non-zero length, is refused.
bool verify(const CryptoPP::ed25519Verifier& verifier, const void* message, std::size_t message_size,
    const void* signature, std::size_t signature_size);
// "label: " then the key in hexadecimal, nothing for an empty or all-zero key, then a line feed.
void print_key(std::ostream& out, std::string_view label, std::string_view key);

} // namespace tav::ed25519_util
