// A Kyber-1024 key pair as byte strings, each empty or of its exact size. Sizes are checked
// when a key is stored, never when it is used. No lock: reading from many threads is safe,
// but generate, clear, the setters and destruction must not overlap any other call. Throws
// security_exception for a key of the wrong size.
#pragma once

#include <cstddef>
#include <iosfwd>
#include <string>
#include <string_view>

namespace tav {

class kyber_keys
{
public:
    explicit kyber_keys(bool generate = false);
    // Wipes both keys.
    virtual ~kyber_keys();

    // Wipes and empties the private key, then the public key.
    virtual void clear();
    // Replaces both keys with a fresh pair.
    virtual void generate();
    virtual bool invalid() const { return !valid(); }
    // Both keys present.
    virtual bool valid() const { return !private_key_.empty() && !public_key_.empty(); }
    // Throws security_exception "Invalid kyber keys" when invalid.
    virtual void validate() const;

    // Exactly 3168 bytes, or security_exception "Invalid kyber private key" and the stored key
    // stays. The moved string is taken over.
    void set_private_key(std::string&& key);
    void set_private_key(std::string_view key);
    void set_private_key(const void* data, std::size_t size);
    // Exactly 1568 bytes, or security_exception "Invalid kyber public key".
    void set_public_key(std::string&& key);
    void set_public_key(std::string_view key);
    void set_public_key(const void* data, std::size_t size);

    const std::string& private_key() const { return private_key_; }
    const std::string& public_key() const { return public_key_; }

private:
    std::string private_key_;
    std::string public_key_;
};

// "[kyber_keys]", then the private key as its length only (a secret is never printed), then
// the public key in lower-case hexadecimal, one line each.
std::ostream& kyber_keys_print(std::ostream& out, const kyber_keys& keys);

} // namespace tav
