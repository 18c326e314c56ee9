// Random bytes for the whole server, from a generator of the calling thread's own: seeded
// with 32 bytes from the operating system on the thread's first draw, never shared between
// threads, its key replaced after every refill and its state wiped when the thread ends.
// The post-quantum schemes draw their own entropy elsewhere.
#pragma once

#include "crypto/secblock_fwd.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace CryptoPP {
class Integer;
}

namespace tav {

// Exactly n random bytes.
std::string random_bytes(std::uint64_t n);
// A random count of random bytes, the count drawn uniformly from [minimum, maximum].
std::string random_string(std::uint64_t minimum, std::uint64_t maximum);
// minimum + step * k bytes, k drawn from [0, (maximum - minimum) / step - 1]: maximum itself
// is never reached.
std::string random_string(std::uint64_t minimum, std::uint64_t maximum, std::uint64_t step);

CryptoPP::SecByteBlock random_block(std::uint64_t n);
// Unsigned big-endian, minimum length, at least one byte.
CryptoPP::SecByteBlock integer_to_block(const CryptoPP::Integer& value);
CryptoPP::SecByteBlock make_block(const void* data, std::size_t size);

// The first or last n bytes; an empty view when the view is shorter than n.
std::string_view view_head(std::size_t n, std::string_view view);
std::string_view view_tail(std::size_t n, std::string_view view);

} // namespace tav
