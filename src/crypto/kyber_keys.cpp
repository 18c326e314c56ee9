/*
 * Owns the two halves of a Kyber key pair and keeps each either empty or at full length.
 * Generation writes straight into the strings, while the setters go through store_key, which
 * refuses a wrong size before it touches the old value. The halves are stored independently, so a
 * caller that loads a pair must supply two that belong together.
 */
#include "crypto/kyber_keys.h"

#include "core/security_exception.h"
#include "crypto/key_bytes.h"
#include "crypto/pqc/kyber.h"

#include <ostream>

namespace tav {

namespace {

constexpr const char* private_key_error = "Invalid kyber private key";
constexpr const char* public_key_error = "Invalid kyber public key";

} // namespace

kyber_keys::kyber_keys(bool generate)
{
    // The parameter hides the method of the same name, so the call has to be qualified.
    if (generate)
        kyber_keys::generate();
}

kyber_keys::~kyber_keys()
{
    // Wipes directly, since a virtual clear called from a destructor would not reach a derived
    // class anyway.
    wipe_key(private_key_);
    wipe_key(public_key_);
}

void kyber_keys::clear()
{
    wipe_key(private_key_);
    wipe_key(public_key_);
}

void kyber_keys::generate()
{
    // Both strings need their full length first, because kyber_keypair gets only bare pointers,
    // the public key's first.
    private_key_.resize(kyber_private_key_bytes);
    public_key_.resize(kyber_public_key_bytes);
    kyber_keypair(reinterpret_cast<std::uint8_t*>(public_key_.data()),
        reinterpret_cast<std::uint8_t*>(private_key_.data()));
}

void kyber_keys::validate() const
{
    if (invalid())
        throw security_exception("Invalid kyber keys");
}

void kyber_keys::set_private_key(std::string&& key)
{
    store_key(private_key_, std::move(key), kyber_private_key_bytes, private_key_error);
}

void kyber_keys::set_private_key(std::string_view key)
{
    store_key(private_key_, key.data(), key.size(), kyber_private_key_bytes, private_key_error);
}

void kyber_keys::set_private_key(const void* data, std::size_t size)
{
    store_key(private_key_, data, size, kyber_private_key_bytes, private_key_error);
}

void kyber_keys::set_public_key(std::string&& key)
{
    store_key(public_key_, std::move(key), kyber_public_key_bytes, public_key_error);
}

void kyber_keys::set_public_key(std::string_view key)
{
    store_key(public_key_, key.data(), key.size(), kyber_public_key_bytes, public_key_error);
}

void kyber_keys::set_public_key(const void* data, std::size_t size)
{
    store_key(public_key_, data, size, kyber_public_key_bytes, public_key_error);
}

std::ostream& kyber_keys_print(std::ostream& out, const kyber_keys& keys)
{
    out << "[kyber_keys]\n";
    print_private_key(out, "private_key", keys.private_key());
    print_public_key(out, "public_key", keys.public_key());
    return out;
}

} // namespace tav
