// A peer's Kyber-1024 public key: encapsulates session secrets to it and seals data for it.
// The key is empty or exactly 1568 bytes; a wrong size throws security_exception "Invalid
// kyber public key". encapsulate and encrypt only read the key, so any number of threads may
// call them at once; set_public_key, clear and destruction must not overlap any other call.
#pragma once

#include <cstddef>
#include <iosfwd>
#include <string>
#include <string_view>

namespace tav {

class kyber_encrypter
{
public:
    kyber_encrypter() = default;
    explicit kyber_encrypter(std::string&& key);
    explicit kyber_encrypter(std::string_view key);
    kyber_encrypter(const void* data, std::size_t size);
    // Wipes the key.
    virtual ~kyber_encrypter();

    // Wipes and empties the key.
    virtual void clear();
    virtual bool invalid() const { return !valid(); }
    virtual bool valid() const { return !public_key_.empty(); }
    // Throws security_exception "Invalid kyber key" when invalid.
    virtual void validate() const;
    // As kyber_object's, with this key.
    virtual std::string encapsulate(std::string& ciphertext) const;
    virtual std::string encrypt(std::string& kem_ciphertext, std::string_view data) const;

    // Stores the key when it has 1568 bytes; otherwise throws and keeps the stored key.
    void set_public_key(std::string&& key);
    void set_public_key(std::string_view key);
    void set_public_key(const void* data, std::size_t size);

    const std::string& public_key() const { return public_key_; }

private:
    std::string public_key_;
};

// "[kyber_encrypter]", then the public key in lower-case hexadecimal.
std::ostream& kyber_encrypter_print(std::ostream& out, const kyber_encrypter& encrypter);

} // namespace tav
