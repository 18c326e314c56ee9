/*
 * Manages the two key halves as Crypto++ signer and verifier objects, each null when absent.
 * Generating a pair or setting a private key rebuilds both, whereas setting a public key replaces
 * the verifier alone. The validity test without a level looks only at presence and zero bytes;
 * those that take a level ask the library.
 */
#include "crypto/ed25519_keys.h"

#include "core/security_exception.h"
#include "crypto/ed25519_util.h"

#include <cryptopp/osrng.h>
#include <cryptopp/xed25519.h>

#include <ostream>

namespace tav {

namespace {

const CryptoPP::byte* bytes(const void* data)
{
    return static_cast<const CryptoPP::byte*>(data);
}

} // namespace

ed25519_keys::ed25519_keys(bool generate_now)
{
    if (generate_now)
        generate();
}

// Defined here because the header only forward-declares the library types, and unique_ptr needs
// the complete type to delete its object.
ed25519_keys::~ed25519_keys() = default;

void ed25519_keys::clear()
{
    private_.reset();
    public_.reset();
}

void ed25519_keys::generate()
{
    CryptoPP::AutoSeededRandomPool pool;
    // The old signer goes before the new one is built, so the two private keys are not held side
    // by side; if construction throws, this half is left empty.
    private_.reset();
    private_ = std::make_unique<CryptoPP::ed25519Signer>(pool);
    public_.reset();
    // Building the verifier from the signer makes the public half match the new private half.
    public_ = std::make_unique<CryptoPP::ed25519Verifier>(*private_);
}

bool ed25519_keys::valid() const
{
    return valid_private_key() && valid_public_key();
}

void ed25519_keys::validate(unsigned level) const
{
    // Each half is checked only if present, so an object without keys passes quietly, while
    // valid(level) answers false for it.
    if (private_) {
        CryptoPP::AutoSeededRandomPool pool;
        private_->GetPrivateKey().ThrowIfInvalid(pool, level);
    }
    if (public_) {
        CryptoPP::AutoSeededRandomPool pool;
        public_->GetPublicKey().ThrowIfInvalid(pool, level);
    }
}

bool ed25519_keys::valid(unsigned level) const
{
    CryptoPP::AutoSeededRandomPool pool;
    // A present private half settles the answer alone; the public half is consulted only in its
    // absence.
    if (private_)
        return private_->GetPrivateKey().Validate(pool, level);
    if (public_)
        return public_->GetPublicKey().Validate(pool, level);
    return false;
}

bool ed25519_keys::valid_private_key() const
{
    return private_ && !ed25519_util::is_zero(private_key());
}

bool ed25519_keys::valid_public_key() const
{
    return public_ && !ed25519_util::is_zero(public_key());
}

std::string_view ed25519_keys::private_key() const
{
    if (!private_)
        return {};
    // The signer returns its key as the library's general private key interface, which gives no
    // access to the raw bytes, hence the cast to the concrete type.
    const auto& key = static_cast<const CryptoPP::ed25519PrivateKey&>(private_->GetPrivateKey());
    return {reinterpret_cast<const char*>(key.GetPrivateKeyBytePtr()), private_key_size};
}

std::string_view ed25519_keys::public_key() const
{
    return ed25519_util::public_key_of(public_);
}

void ed25519_keys::set_private_key(std::string_view key)
{
    set_private_key(key.data(), key.size());
}

void ed25519_keys::set_private_key(const void* key, std::size_t size)
{
    // The signer's constructor reads 32 bytes from a bare pointer, so the size must be checked
    // before it runs.
    if (!key || size != private_key_size)
        throw security_exception("Invalid ed25519 private key");
    private_.reset();
    private_ = std::make_unique<CryptoPP::ed25519Signer>(bytes(key));
    public_.reset();
    public_ = std::make_unique<CryptoPP::ed25519Verifier>(*private_);
}

void ed25519_keys::set_public_key(std::string_view key)
{
    set_public_key(key.data(), key.size());
}

void ed25519_keys::set_public_key(const void* key, std::size_t size)
{
    ed25519_util::set_public_key(public_, key, size);
}

std::ostream& operator<<(std::ostream& out, const ed25519_keys& keys)
{
    out << "[ed25519_keys]\n";
    out << "private_key: ";
    if (keys.valid_private_key())
        out << keys.private_key().size() << " bytes";
    out << '\n';
    ed25519_util::print_key(out, "public_key", keys.public_key());
    return out;
}

} // namespace tav
