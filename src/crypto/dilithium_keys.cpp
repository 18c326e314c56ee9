/*
 * Keeps the two halves of a Dilithium5 key pair as byte strings, filled together by generation or
 * one at a time by the setters. Each setter hands its field, the required length and the error
 * text to store_key, so the size rule sits in one place. Clearing and destruction both pass the
 * two strings through wipe_key.
 */
#include "crypto/dilithium_keys.h"

#include "core/security_exception.h"
#include "crypto/key_bytes.h"
#include "crypto/pqc/dilithium.h"

#include <ostream>

namespace tav {

namespace {

constexpr const char* private_key_error = "Invalid dilithium private key";
constexpr const char* public_key_error = "Invalid dilithium public key";

} // namespace

dilithium_keys::dilithium_keys(bool generate)
{
    // The parameter hides the member function of the same name, so the call has to be qualified
    // with the class name.
    if (generate)
        dilithium_keys::generate();
}

dilithium_keys::~dilithium_keys()
{
    wipe_key(private_key_);
    wipe_key(public_key_);
}

void dilithium_keys::clear()
{
    wipe_key(private_key_);
    wipe_key(public_key_);
}

void dilithium_keys::generate()
{
    // Both strings need their full size before the call, because dilithium_keypair writes through
    // raw pointers and cannot grow them. The public key is its first argument, the reverse of the
    // order used here.
    private_key_.resize(dilithium_private_key_bytes);
    public_key_.resize(dilithium_public_key_bytes);
    dilithium_keypair(reinterpret_cast<std::uint8_t*>(public_key_.data()),
        reinterpret_cast<std::uint8_t*>(private_key_.data()));
}

void dilithium_keys::validate() const
{
    if (invalid())
        throw security_exception("Invalid dilithium keys");
}

void dilithium_keys::set_private_key(std::string&& key)
{
    store_key(private_key_, std::move(key), dilithium_private_key_bytes, private_key_error);
}

void dilithium_keys::set_private_key(std::string_view key)
{
    store_key(private_key_, key.data(), key.size(), dilithium_private_key_bytes, private_key_error);
}

void dilithium_keys::set_private_key(const void* data, std::size_t size)
{
    store_key(private_key_, data, size, dilithium_private_key_bytes, private_key_error);
}

void dilithium_keys::set_public_key(std::string&& key)
{
    store_key(public_key_, std::move(key), dilithium_public_key_bytes, public_key_error);
}

void dilithium_keys::set_public_key(std::string_view key)
{
    store_key(public_key_, key.data(), key.size(), dilithium_public_key_bytes, public_key_error);
}

void dilithium_keys::set_public_key(const void* data, std::size_t size)
{
    store_key(public_key_, data, size, dilithium_public_key_bytes, public_key_error);
}

std::ostream& dilithium_keys_print(std::ostream& out, const dilithium_keys& keys)
{
    out << "[dilithium_keys]\n";
    // print_public_key writes its key out in hexadecimal, so the private half must keep going
    // through its own helper.
    print_private_key(out, "private_key", keys.private_key());
    print_public_key(out, "public_key", keys.public_key());
    return out;
}

} // namespace tav
