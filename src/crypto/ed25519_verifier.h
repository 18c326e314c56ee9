// A peer's Ed25519 public key, for checking its signatures. No lock: verify may run on many
// threads at once; set_public_key and clear must not overlap other calls. Its destructor is
// not virtual: it lives on the stack or inside its component, never deleted through itself.
#pragma once

#include <cstddef>
#include <iosfwd>
#include <memory>
#include <string_view>

namespace CryptoPP {
struct ed25519Verifier;
}

namespace tav {

class ed25519_verifier
{
public:
    static constexpr std::size_t public_key_size = 32;

    ed25519_verifier();
    // The key must be 32 bytes, else security_exception "Invalid ed25519 public key".
    explicit ed25519_verifier(std::string_view key);
    ed25519_verifier(const void* key, std::size_t size);
    ed25519_verifier(const ed25519_verifier&) = delete;
    ed25519_verifier& operator=(const ed25519_verifier&) = delete;
    ~ed25519_verifier();

    virtual void clear();
    virtual bool invalid() const { return !valid(); }
    // A key present and not all zero.
    virtual bool valid() const;
    // The library's key check at `level`; nothing without a key.
    virtual void validate(unsigned level) const;
    virtual bool verify(std::string_view message, std::string_view signature);
    // False without a key; see ed25519_object::verify.
    virtual bool verify(const void* message, std::size_t message_size, const void* signature,
        std::size_t signature_size);

    // The library's key check at `level`, never throwing; false without a key.
    bool valid(unsigned level) const;
    bool invalid(unsigned level) const { return !valid(level); }
    // The test of `valid`, not through the virtual table.
    bool valid_public_key() const;

    std::string_view public_key() const;
    void set_public_key(std::string_view key);
    void set_public_key(const void* key, std::size_t size);

private:
    std::unique_ptr<CryptoPP::ed25519Verifier> key_;
};

std::ostream& operator<<(std::ostream& out, const ed25519_verifier& verifier);

} // namespace tav
