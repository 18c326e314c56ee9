/*
 * Holds one recipient's public key and encrypts data to it. The constructors that take a key go
 * through set_public_key, which checks the length before it touches the stored bytes. encrypt
 * makes a one-time key pair, hashes the agreed secret into the AES key and passes the one-time
 * public key on as the header, from which the recipient can repeat the agreement. An empty key_
 * means no key, which encrypt answers with an empty string and validate with an exception.
 */
#include "crypto/x25519_encrypter.h"

#include "core/hex.h"
#include "core/security_exception.h"
#include "crypto/aes_gcm.h"

#include <cryptopp/osrng.h>
#include <cryptopp/sha.h>
#include <cryptopp/xed25519.h>
#include <sodium/utils.h>

#include <ostream>

namespace tav {

namespace {

void check_size(std::size_t size)
{
    if (size != x25519_encrypter::public_key_size)
        throw security_exception("Invalid x25519 public key");
}

} // namespace

x25519_encrypter::x25519_encrypter(std::string&& key)
{
    set_public_key(std::move(key));
}

x25519_encrypter::x25519_encrypter(std::string_view key)
{
    set_public_key(key);
}

x25519_encrypter::x25519_encrypter(const void* key, std::size_t size)
{
    set_public_key(key, size);
}

x25519_encrypter::~x25519_encrypter()
{
    sodium_memzero(key_.data(), key_.size());
}

void x25519_encrypter::clear()
{
    // The wipe comes first: once the string is emptied its size is 0 and nothing would be
    // overwritten.
    sodium_memzero(key_.data(), key_.size());
    key_.clear();
}

void x25519_encrypter::validate() const
{
    if (invalid())
        throw security_exception("Invalid x25519 key");
}

std::string x25519_encrypter::encrypt(std::string_view data)
{
    return encrypt(data.data(), data.size());
}

std::string x25519_encrypter::encrypt(const void* data, std::size_t size)
{
    if (key_.empty() || !data || !size)
        return {};
    CryptoPP::AutoSeededRandomPool pool;
    CryptoPP::x25519 domain;
    // The private half lives for this call alone, so the sender cannot open the result afterwards.
    CryptoPP::SecByteBlock private_key(domain.PrivateKeyLength());
    CryptoPP::SecByteBlock public_key(domain.PublicKeyLength());
    domain.GenerateKeyPair(pool, private_key, public_key);

    // Validation of the recipient's key refuses points of small order.
    CryptoPP::SecByteBlock shared(domain.AgreedValueLength());
    if (!domain.Agree(shared, private_key, reinterpret_cast<const CryptoPP::byte*>(key_.data()), true))
        return {};

    CryptoPP::SecByteBlock aes_key(CryptoPP::SHA256::DIGESTSIZE);
    CryptoPP::SHA256().CalculateDigest(aes_key, shared, shared.size());
    aes_gcm cipher(aes_key.data(), aes_key.size());
    // 100 bytes of data give 160: 32 + 12 + 100 + 16.
    return cipher.encrypt_with_header(data, size, public_key.data(), public_key.size());
}

void x25519_encrypter::set_public_key(std::string&& key)
{
    // Checked before clear, since a throw after it would lose the old key.
    check_size(key.size());
    clear();
    key_ = std::move(key);
}

void x25519_encrypter::set_public_key(std::string_view key)
{
    set_public_key(key.data(), key.size());
}

void x25519_encrypter::set_public_key(const void* key, std::size_t size)
{
    // A null pointer counts as size 0 and is refused, so assign below never receives it.
    check_size(key ? size : 0);
    sodium_memzero(key_.data(), key_.size());
    key_.assign(static_cast<const char*>(key), size);
}

std::ostream& operator<<(std::ostream& out, const x25519_encrypter& encrypter)
{
    out << "[x25519_encrypter]\n";
    out << "public_key: ";
    if (encrypter.valid())
        out << to_hex(encrypter.public_key());
    out << '\n';
    return out;
}

} // namespace tav
