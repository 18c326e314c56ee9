// A Dilithium5 key pair that signs and verifies: the server's own Dilithium5 identity. Signing
// and verifying only read the keys, so any number of threads may call them at once; each
// needs about 120 KiB of stack. They never throw: failure is an empty signature or false.
#pragma once

#include "crypto/pqc_key_pair.h"

namespace tav {

class dilithium_object : public dilithium_keys
{
public:
    explicit dilithium_object(bool generate = false) : dilithium_keys(generate) {}

    // The 4595-byte detached signature; empty without a private key or for an empty message.
    virtual std::string sign(std::string_view message) const;
    virtual std::string sign(const void* message, std::size_t size) const;
    // True only for a valid signature of a non-empty message under the public key.
    virtual bool verify(std::string_view message, std::string_view signature) const;
    virtual bool verify(const void* message, std::size_t message_size, const void* signature,
        std::size_t signature_size) const;
};

} // namespace tav
