// A `hash` over one of the cipher library's digest classes. The library's state sits behind
// a pointer so that its headers stay out of this one; the ten classes the factories make are
// instantiated once, in hash_impl.cpp. sha512_hash names the instance that identifies users,
// servers and stored files.
#pragma once

#include "crypto/hash.h"

#include <memory>

namespace CryptoPP {
namespace Weak1 {
class MD5;
}
class SHA1;
class SHA224;
class SHA256;
class SHA384;
class SHA512;
class SHA3_224;
class SHA3_256;
class SHA3_384;
class SHA3_512;
} // namespace CryptoPP

namespace tav {

template <class T>
class hash_impl final : public hash
{
public:
    hash_impl();
    ~hash_impl() override;
    hash_impl(const hash_impl&) = delete;
    hash_impl& operator=(const hash_impl&) = delete;

    using hash::digest;
    using hash::final;
    using hash::update;

    std::string digest(const void* data, std::size_t size) override;
    void update(const void* data, std::size_t size) override;
    std::string final() override;
    std::string random() override;
    std::size_t digest_size() const override;

private:
    std::unique_ptr<T> state_;
};

extern template class hash_impl<CryptoPP::Weak1::MD5>;
extern template class hash_impl<CryptoPP::SHA1>;
extern template class hash_impl<CryptoPP::SHA224>;
extern template class hash_impl<CryptoPP::SHA256>;
extern template class hash_impl<CryptoPP::SHA384>;
extern template class hash_impl<CryptoPP::SHA512>;
extern template class hash_impl<CryptoPP::SHA3_224>;
extern template class hash_impl<CryptoPP::SHA3_256>;
extern template class hash_impl<CryptoPP::SHA3_384>;
extern template class hash_impl<CryptoPP::SHA3_512>;

using sha512_hash = hash_impl<CryptoPP::SHA512>;

} // namespace tav
