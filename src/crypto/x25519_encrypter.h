// Seals byte strings to one recipient's X25519 public key: a fresh one-time X25519 pair per
// call agrees a secret with the recipient's key, SHA-256 of that secret keys AES-256-GCM, and
// the output is ephemeral public key (32) | IV (12) | ciphertext | tag (16), the first 44
// bytes authenticated as additional data. This layout leaves the server in push payloads:
// never change it. No lock: encrypt may run on many threads at once; set_public_key and clear
// must not overlap other calls.
#pragma once

#include <cstddef>
#include <iosfwd>
#include <string>
#include <string_view>

namespace tav {

class x25519_encrypter
{
public:
    static constexpr std::size_t public_key_size = 32;
    static constexpr std::size_t overhead_size = 60;

    x25519_encrypter() = default;
    // The key must be 32 bytes, else security_exception "Invalid x25519 public key".
    explicit x25519_encrypter(std::string&& key);
    explicit x25519_encrypter(std::string_view key);
    x25519_encrypter(const void* key, std::size_t size);
    x25519_encrypter(const x25519_encrypter&) = delete;
    x25519_encrypter& operator=(const x25519_encrypter&) = delete;
    // Wipes the key.
    virtual ~x25519_encrypter();

    // Overwrites the key with zeros, then empties it.
    virtual void clear();
    virtual bool invalid() const { return !valid(); }
    virtual bool valid() const { return !key_.empty(); }
    // Throws security_exception "Invalid x25519 key" without a key.
    virtual void validate() const;
    virtual std::string encrypt(std::string_view data);
    // n + 60 bytes; empty without a key, for no data, or when the agreement is refused (a
    // key of small order).
    virtual std::string encrypt(const void* data, std::size_t size);

    const std::string& public_key() const { return key_; }
    // As the constructors; a refused key leaves the old one in place.
    void set_public_key(std::string&& key);
    void set_public_key(std::string_view key);
    void set_public_key(const void* key, std::size_t size);

private:
    std::string key_;
};

std::ostream& operator<<(std::ostream& out, const x25519_encrypter& encrypter);

} // namespace tav
