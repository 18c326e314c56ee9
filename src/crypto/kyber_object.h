// A Kyber-1024 key pair that encapsulates and decapsulates session secrets, and seals and
// opens data under them: the server's own Kyber-1024 key. Every operation only reads the
// keys, so any number of threads may call them at once. Failures are empty strings; only
// decrypt lets the cipher's tag-verification exception through.
#pragma once

#include "crypto/pqc_key_pair.h"

namespace tav {

class kyber_object : public kyber_keys
{
public:
    explicit kyber_object(bool generate = false) : kyber_keys(generate) {}

    // The 32-byte shared secret; empty without a private key or for a ciphertext that is not
    // exactly 1568 bytes. A ciphertext made for another key still gives 32 bytes (implicit
    // rejection): only a later authentication failure shows it.
    virtual std::string decapsulate(std::string_view ciphertext) const;
    // Opens a sealed box with the secret of kem_ciphertext. Empty without a secret or for a
    // box under 28 bytes; a box that fails authentication throws the cipher library's
    // verification exception (a std::exception).
    virtual std::string decrypt(std::string_view kem_ciphertext, std::string_view box) const;
    // A fresh 32-byte secret, with ciphertext set to its 1568-byte ciphertext under the public
    // key; empty, and ciphertext untouched, without a public key.
    virtual std::string encapsulate(std::string& ciphertext) const;
    // Seals data under a fresh secret: returns IV | ciphertext | tag (data size + 28 bytes)
    // and sets kem_ciphertext. Empty when there is no secret or the data is empty.
    virtual std::string encrypt(std::string& kem_ciphertext, std::string_view data) const;
};

} // namespace tav
