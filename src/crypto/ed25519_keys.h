// An Ed25519 key pair whose halves are held, set and dropped separately: the private half
// (the 32-byte seed with the public key the library derives from it) and the public half
// (a 32-byte public key, which need not match the private half). Key buffers wipe
// themselves when a half is replaced or dropped.
// No lock: the reading operations may run on many threads at once; generate, the setters
// and clear must not overlap any other call on the same object. Wrong key sizes throw
// security_exception before anything changes.
#pragma once

#include <cstddef>
#include <iosfwd>
#include <memory>
#include <string_view>

namespace CryptoPP {
struct ed25519Signer;
struct ed25519Verifier;
} // namespace CryptoPP

namespace tav {

class ed25519_keys
{
public:
    static constexpr std::size_t private_key_size = 32;
    static constexpr std::size_t public_key_size = 32;
    static constexpr std::size_t signature_size = 64;

    explicit ed25519_keys(bool generate = false);
    ed25519_keys(const ed25519_keys&) = delete;
    ed25519_keys& operator=(const ed25519_keys&) = delete;
    virtual ~ed25519_keys();

    // Drops the private half, then the public half.
    virtual void clear();
    // A new random pair: both halves replaced.
    virtual void generate();
    virtual bool invalid() const { return !valid(); }
    // Both halves present and neither key all zero; the keys are not examined further.
    virtual bool valid() const;
    // The library's key check at `level` (0 to 3) of each present half; throws its
    // invalid-material exception for a key it refuses.
    virtual void validate(unsigned level) const;

    // The library's check at `level` of the private half, else of the public half; false
    // with neither. Never throws.
    bool valid(unsigned level) const;
    bool invalid(unsigned level) const { return !valid(level); }
    bool valid_private_key() const;
    bool valid_public_key() const;

    // The key bytes, or an empty view when the half is absent; valid until that half changes.
    std::string_view private_key() const;
    std::string_view public_key() const;

    // The private half becomes this seed and the public half the key derived from it.
    void set_private_key(std::string_view key);
    void set_private_key(const void* key, std::size_t size);
    // Only the public half changes.
    void set_public_key(std::string_view key);
    void set_public_key(const void* key, std::size_t size);

protected:
    const CryptoPP::ed25519Signer* signer() const { return private_.get(); }
    const CryptoPP::ed25519Verifier* verifier() const { return public_.get(); }

private:
    std::unique_ptr<CryptoPP::ed25519Signer> private_;
    std::unique_ptr<CryptoPP::ed25519Verifier> public_;
};

// "[ed25519_keys]", the public key in hexadecimal and the private key's length only: a
// secret never reaches a log or a screen. An absent or all-zero key prints nothing.
std::ostream& operator<<(std::ostream& out, const ed25519_keys& keys);

} // namespace tav
