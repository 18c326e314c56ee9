/*
 * Keeps one public key and delegates the work: the key_bytes helpers check and wipe it, and the
 * kyber_util helpers encapsulate to it and seal data. Every constructor that takes a key goes
 * through a setter, so the size rule holds from the start and later calls can pass the key on as a
 * bare pointer.
 */
#include "crypto/kyber_encrypter.h"

#include "core/security_exception.h"
#include "crypto/key_bytes.h"
#include "crypto/kyber_util.h"
#include "crypto/pqc/kyber.h"

#include <ostream>

namespace tav {

namespace {

constexpr const char* public_key_error = "Invalid kyber public key";

} // namespace

kyber_encrypter::kyber_encrypter(std::string&& key)
{
    set_public_key(std::move(key));
}

kyber_encrypter::kyber_encrypter(std::string_view key)
{
    set_public_key(key);
}

kyber_encrypter::kyber_encrypter(const void* data, std::size_t size)
{
    set_public_key(data, size);
}

kyber_encrypter::~kyber_encrypter()
{
    wipe_key(public_key_);
}

void kyber_encrypter::clear()
{
    wipe_key(public_key_);
}

void kyber_encrypter::validate() const
{
    if (invalid())
        throw security_exception("Invalid kyber key");
}

std::string kyber_encrypter::encapsulate(std::string& ciphertext) const
{
    return kyber_util::encapsulate(public_key_, ciphertext);
}

std::string kyber_encrypter::encrypt(std::string& kem_ciphertext, std::string_view data) const
{
    // Encapsulation runs first and fills kem_ciphertext, so with empty data the result is empty
    // while kem_ciphertext is already set. Without a key the empty secret makes seal return
    // nothing.
    return kyber_util::seal(encapsulate(kem_ciphertext), data);
}

void kyber_encrypter::set_public_key(std::string&& key)
{
    store_key(public_key_, std::move(key), kyber_public_key_bytes, public_key_error);
}

void kyber_encrypter::set_public_key(std::string_view key)
{
    // A default string_view has size 0 and is refused like any other wrong size.
    store_key(public_key_, key.data(), key.size(), kyber_public_key_bytes, public_key_error);
}

void kyber_encrypter::set_public_key(const void* data, std::size_t size)
{
    store_key(public_key_, data, size, kyber_public_key_bytes, public_key_error);
}

std::ostream& kyber_encrypter_print(std::ostream& out, const kyber_encrypter& encrypter)
{
    out << "[kyber_encrypter]\n";
    print_public_key(out, "public_key", encrypter.public_key());
    return out;
}

} // namespace tav
