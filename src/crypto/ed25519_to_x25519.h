// The standard map from Ed25519 keys to X25519 keys, so that data can be sealed to a user
// whose only stored key is the Ed25519 public key that verifies its signatures. Both answer
// an empty string for a key that is not 32 bytes or that the map refuses (small order, not a
// point of the curve, outside the main subgroup); neither throws. Stateless.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tav {

std::string ed25519_to_x25519_public_key(std::string_view key);
std::string ed25519_to_x25519_public_key(const void* key, std::size_t size);

// The key is the 32-byte Ed25519 seed; the receiving side's half of the scheme.
std::string ed25519_to_x25519_private_key(std::string_view key);
std::string ed25519_to_x25519_private_key(const void* key, std::size_t size);

} // namespace tav
