// A post-quantum key pair as byte strings, each empty or of its scheme's exact size: the
// Dilithium5 signing pair and the Kyber-1024 encapsulation pair are this one class over a
// scheme tag. Sizes are checked when a key is stored, never when it is used. No lock:
// reading from many threads is safe, but generate, clear, the setters and destruction must
// not overlap any other call. Throws security_exception for a key of the wrong size.
#pragma once

#include <cstddef>
#include <iosfwd>
#include <string>
#include <string_view>

namespace tav {

// The schemes' sizes, names and key generation are defined in pqc_key_pair.cpp, the one place
// that instantiates the class, so no includer sees the schemes' code.
struct dilithium_scheme;
struct kyber_scheme;

template <class Scheme>
class pqc_key_pair
{
public:
    explicit pqc_key_pair(bool generate = false);
    // Wipes both keys.
    virtual ~pqc_key_pair();

    // Wipes and empties the private key, then the public key.
    virtual void clear();
    // Replaces both keys with a fresh pair.
    virtual void generate();
    virtual bool invalid() const { return !valid(); }
    // Both keys present.
    virtual bool valid() const { return !private_key_.empty() && !public_key_.empty(); }
    // Throws security_exception "Invalid <scheme> keys" ("Invalid dilithium keys") when
    // invalid.
    virtual void validate() const;

    // Exactly the scheme's size (Dilithium5 4864 bytes, Kyber-1024 3168), or
    // security_exception "Invalid <scheme> private key" and the stored key stays; a null
    // pointer is refused the same way. The moved string is taken over.
    void set_private_key(std::string&& key);
    void set_private_key(std::string_view key);
    void set_private_key(const void* data, std::size_t size);
    // Exactly the scheme's size (Dilithium5 2592 bytes, Kyber-1024 1568), or
    // security_exception "Invalid <scheme> public key".
    void set_public_key(std::string&& key);
    void set_public_key(std::string_view key);
    void set_public_key(const void* data, std::size_t size);

    const std::string& private_key() const { return private_key_; }
    const std::string& public_key() const { return public_key_; }

private:
    std::string private_key_;
    std::string public_key_;
};

extern template class pqc_key_pair<dilithium_scheme>;
extern template class pqc_key_pair<kyber_scheme>;

using dilithium_keys = pqc_key_pair<dilithium_scheme>;
using kyber_keys = pqc_key_pair<kyber_scheme>;

// "[dilithium_keys]" or "[kyber_keys]", then the private key as its length only (a secret is
// never printed), then the public key in lower-case hexadecimal, one line each.
std::ostream& dilithium_keys_print(std::ostream& out, const dilithium_keys& keys);
std::ostream& kyber_keys_print(std::ostream& out, const kyber_keys& keys);

} // namespace tav
