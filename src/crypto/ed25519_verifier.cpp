/*
 * Wraps a single Crypto++ verifier, null until a key is set, and lends it to the ed25519_util
 * helpers that hold the size checks and printing. Without a key, verification and the validity
 * tests answer false, whereas validate returns quietly.
 */
#include "crypto/ed25519_verifier.h"

#include "crypto/ed25519_util.h"

#include <cryptopp/osrng.h>
#include <cryptopp/xed25519.h>

#include <ostream>

namespace tav {

// Constructor and destructor are defined here, where the verifier type is complete; the header
// only forward-declares it.
ed25519_verifier::ed25519_verifier() = default;

ed25519_verifier::ed25519_verifier(std::string_view key)
{
    set_public_key(key);
}

ed25519_verifier::ed25519_verifier(const void* key, std::size_t size)
{
    set_public_key(key, size);
}

ed25519_verifier::~ed25519_verifier() = default;

void ed25519_verifier::clear()
{
    key_.reset();
}

bool ed25519_verifier::valid() const
{
    return valid_public_key();
}

bool ed25519_verifier::valid_public_key() const
{
    // Presence is tested first, although is_zero is also true for the empty view that public_key
    // gives without a key.
    return key_ && !ed25519_util::is_zero(public_key());
}

void ed25519_verifier::validate(unsigned level) const
{
    if (key_) {
        CryptoPP::AutoSeededRandomPool pool;
        // Throws when the library refuses the key; valid(level) runs the same kind of check and
        // returns the verdict as a bool.
        key_->GetPublicKey().ThrowIfInvalid(pool, level);
    }
}

bool ed25519_verifier::verify(std::string_view message, std::string_view signature)
{
    return verify(message.data(), message.size(), signature.data(), signature.size());
}

bool ed25519_verifier::verify(const void* message, std::size_t message_size, const void* signature,
    std::size_t signature_size)
{
    if (!key_)
        return false;
    return ed25519_util::verify(*key_, message, message_size, signature, signature_size);
}

bool ed25519_verifier::valid(unsigned level) const
{
    if (!key_)
        return false;
    CryptoPP::AutoSeededRandomPool pool;
    return key_->GetPublicKey().Validate(pool, level);
}

std::string_view ed25519_verifier::public_key() const
{
    return ed25519_util::public_key_of(key_);
}

void ed25519_verifier::set_public_key(std::string_view key)
{
    set_public_key(key.data(), key.size());
}

void ed25519_verifier::set_public_key(const void* key, std::size_t size)
{
    // The helper takes the owning pointer by reference so that it can replace the verifier, and it
    // checks the size first, so a refused key leaves the old one in place.
    ed25519_util::set_public_key(key_, key, size);
}

std::ostream& operator<<(std::ostream& out, const ed25519_verifier& verifier)
{
    out << "[ed25519_verifier]\n";
    ed25519_util::print_key(out, "public_key", verifier.public_key());
    return out;
}

} // namespace tav
