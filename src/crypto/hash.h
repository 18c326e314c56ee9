// The system's interface to a message digest: feed bytes with `update`, take the digest with
// `final`, after which the object starts a new, empty message. One object holds one message
// and serves one thread at a time. Nothing here throws.
#pragma once

#include "crypto/secblock_fwd.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

namespace tav {

class hash
{
public:
    virtual ~hash() = default;

    // Kept for the interface; a message is reset by `final`.
    virtual void reset() {}
    // Feeds the bytes, then answers `final`: the digest of everything fed since the last
    // `final`, these bytes last.
    virtual std::string digest(const void* data, std::size_t size) = 0;
    virtual void update(const void* data, std::size_t size) = 0;
    // The digest of the running message, exactly digest_size() bytes; starts a new message.
    virtual std::string final() = 0;
    // digest_size() random bytes; the running message is not touched.
    virtual std::string random() = 0;
    virtual std::size_t digest_size() const = 0;

    std::string digest(const CryptoPP::SecByteBlock& data);
    std::string digest(std::string_view data) { return digest(data.data(), data.size()); }
    // The units' bytes as they lie in memory.
    std::string digest(std::span<const std::uint32_t> data) { return digest(data.data(), data.size_bytes()); }

    void update(const CryptoPP::SecByteBlock& data);
    void update(std::string_view data) { update(data.data(), data.size()); }
    void update(std::span<const std::uint32_t> data) { update(data.data(), data.size_bytes()); }

    std::string final(const void* data, std::size_t size);
    std::string final(const CryptoPP::SecByteBlock& data);
    std::string final(std::string_view data) { return final(data.data(), data.size()); }
    std::string final(std::span<const std::uint32_t> data) { return final(data.data(), data.size_bytes()); }
};

using hash_ptr = std::shared_ptr<hash>;

// 1 md5, 2 sha1, 3 sha224, 4 sha256, 5 sha384, 6 sha512, 7 sha3_224, 8 sha3_256, 9 sha3_384,
// 10 sha3_512; an empty pointer for any other number.
hash_ptr make_hash(std::uint32_t number);
// The same names, matched ignoring the case of ASCII letters only; an empty pointer for any
// other name (no trimming, no other spellings).
hash_ptr make_hash_by_name(std::string_view name);

} // namespace tav
