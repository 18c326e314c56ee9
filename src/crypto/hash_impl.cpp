// Implements the hash interface once as a template over Crypto++ digest classes and supplies the
// two factories that choose an instance at run time. A lookup by name goes through the table
// position to the number and from there to the same switch, so both factories build identical
// objects. Each object owns its library state, which update advances and final reads out and
// restarts. The define above the includes has to come before the MD5 header, which tests it.
#define CRYPTOPP_ENABLE_NAMESPACE_WEAK 1
#include "crypto/hash_impl.h"

#include "crypto/random.h"

#include <cryptopp/md5.h>
#include <cryptopp/sha.h>
#include <cryptopp/sha3.h>

#include <array>
#include <cctype>

namespace tav {

template <class T>
hash_impl<T>::hash_impl() : state_(std::make_unique<T>())
{
}

// Defined where T is complete, because unique_ptr needs the full type to delete the state.
template <class T>
hash_impl<T>::~hash_impl() = default;

template <class T>
std::string hash_impl<T>::digest(const void* data, std::size_t size)
{
    update(data, size);
    return final();
}

template <class T>
void hash_impl<T>::update(const void* data, std::size_t size)
{
    // Null or empty input leaves the message as it is, so digest on a fresh object then gives the
    // hash of the empty message.
    if (data && size)
        state_->Update(static_cast<const CryptoPP::byte*>(data), size);
}

template <class T>
std::string hash_impl<T>::final()
{
    std::string digest(T::DIGESTSIZE, '\0');
    // Final writes DIGESTSIZE bytes into the presized string and restarts the library object,
    // which is why no separate reset is needed.
    state_->Final(reinterpret_cast<CryptoPP::byte*>(digest.data()));
    return digest;
}

template <class T>
std::string hash_impl<T>::random()
{
    return random_bytes(T::DIGESTSIZE);
}

template <class T>
std::size_t hash_impl<T>::digest_size() const
{
    return T::DIGESTSIZE;
}

template class hash_impl<CryptoPP::Weak1::MD5>;
template class hash_impl<CryptoPP::SHA1>;
template class hash_impl<CryptoPP::SHA224>;
template class hash_impl<CryptoPP::SHA256>;
template class hash_impl<CryptoPP::SHA384>;
template class hash_impl<CryptoPP::SHA512>;
template class hash_impl<CryptoPP::SHA3_224>;
template class hash_impl<CryptoPP::SHA3_256>;
template class hash_impl<CryptoPP::SHA3_384>;
template class hash_impl<CryptoPP::SHA3_512>;

namespace {

template <class T>
hash_ptr make()
{
    return std::make_shared<hash_impl<T>>();
}

// Index + 1 is the number that make_hash takes for the same hash: keep the two in step.
constexpr std::array<std::string_view, 10> hash_names = {
    "md5", "sha1", "sha224", "sha256", "sha384", "sha512", "sha3_224", "sha3_256", "sha3_384", "sha3_512"};

bool same_name(std::string_view a, std::string_view b)
{
    // Equal sizes make index i valid in both strings and stop a prefix such as "sha3" from
    // matching.
    if (a.size() != b.size())
        return false;
    // The casts matter because toupper is undefined for a negative char.
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

} // namespace

hash_ptr make_hash(std::uint32_t number)
{
    switch (number) {
    case 1: return make<CryptoPP::Weak1::MD5>();
    case 2: return make<CryptoPP::SHA1>();
    case 3: return make<CryptoPP::SHA224>();
    case 4: return make<CryptoPP::SHA256>();
    case 5: return make<CryptoPP::SHA384>();
    case 6: return make<CryptoPP::SHA512>();
    case 7: return make<CryptoPP::SHA3_224>();
    case 8: return make<CryptoPP::SHA3_256>();
    case 9: return make<CryptoPP::SHA3_384>();
    case 10: return make<CryptoPP::SHA3_512>();
    default: return nullptr;
    }
}

hash_ptr make_hash_by_name(std::string_view name)
{
    // "SHA256" matches index 3 and becomes make_hash(4).
    for (std::size_t i = 0; i < hash_names.size(); ++i)
        if (same_name(name, hash_names[i]))
            return make_hash(static_cast<std::uint32_t>(i + 1));
    return nullptr;
}

} // namespace tav
