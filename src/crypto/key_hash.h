// The identity of a handshake party: the SHA-512 digest (64 raw bytes) of its Dilithium5,
// Ed25519 and Kyber-1024 public keys, fed in that order (not the packet's order). The server
// names users by it and the client names servers by it: never change the order.
#pragma once

#include <string>
#include <string_view>

namespace tav {

std::string make_key_hash(std::string_view dilithium_public_key, std::string_view ed25519_public_key,
                          std::string_view kyber_public_key);

} // namespace tav
