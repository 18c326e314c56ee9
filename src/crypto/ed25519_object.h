// An Ed25519 key pair that signs with its private half and verifies with its public half.
// The server's own pair is one (through its component). Thread safety as ed25519_keys.
#pragma once

#include "crypto/ed25519_keys.h"

#include <string>

namespace tav {

class ed25519_object : public ed25519_keys
{
public:
    explicit ed25519_object(bool generate = false) : ed25519_keys(generate) {}

    virtual std::string sign(std::string_view message);
    // The 64-byte signature; empty without a private half or for an empty message, which
    // is never signed.
    virtual std::string sign(const void* message, std::size_t size);
    virtual bool verify(std::string_view message, std::string_view signature);
    // False without a public half, and for a signature that is not exactly 64 bytes.
    virtual bool verify(const void* message, std::size_t message_size, const void* signature,
        std::size_t signature_size);
};

} // namespace tav
