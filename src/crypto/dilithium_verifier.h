// A peer's Dilithium5 public key, which verifies that peer's signatures. The key is empty or
// exactly 2592 bytes; a wrong size throws security_exception "Invalid dilithium public key".
// verify only reads the key, so any number of threads may call it at once; set_public_key,
// clear and destruction must not overlap any other call.
#pragma once

#include <cstddef>
#include <iosfwd>
#include <string>
#include <string_view>

namespace tav {

class dilithium_verifier
{
public:
    dilithium_verifier() = default;
    explicit dilithium_verifier(std::string&& key);
    explicit dilithium_verifier(std::string_view key);
    dilithium_verifier(const void* data, std::size_t size);
    // Wipes the key.
    virtual ~dilithium_verifier();

    // Wipes and empties the key.
    virtual void clear();
    virtual bool invalid() const { return !valid(); }
    virtual bool valid() const { return !public_key_.empty(); }
    // Throws security_exception "Invalid dilithium key" when invalid.
    virtual void validate() const;
    // True only for a valid signature of a non-empty message under the key; never throws.
    virtual bool verify(std::string_view message, std::string_view signature) const;
    virtual bool verify(const void* message, std::size_t message_size, const void* signature,
        std::size_t signature_size) const;

    // Stores the key when it has 2592 bytes; otherwise throws and keeps the stored key.
    void set_public_key(std::string&& key);
    void set_public_key(std::string_view key);
    void set_public_key(const void* data, std::size_t size);

    const std::string& public_key() const { return public_key_; }

private:
    std::string public_key_;
};

// "[dilithium_verifier]", then the public key in lower-case hexadecimal.
std::ostream& dilithium_verifier_print(std::ostream& out, const dilithium_verifier& verifier);

} // namespace tav
