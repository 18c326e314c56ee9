#include "crypto/random.h"

#include <array>
#include <cstring>
#include <limits>
#include <random>

#include <cryptopp/integer.h>
#include <cryptopp/secblock.h>
#include <sodium/crypto_stream_chacha20.h>
#include <sodium/randombytes.h>
#include <sodium/utils.h>

namespace tav {

namespace {

// Each thread's own generator: ChaCha20 under a key of 32 bytes from the kernel, re-keyed
// from its own output at every refill (fast key erasure), so the state left behind cannot
// give back bytes already handed out. Served bytes are wiped from the stock. A fresh
// generator per call cost two opens and reads of /dev/urandom per handshake; the kernel is
// now asked once per thread. A process that forks must not draw in both halves.
class thread_generator
{
public:
    thread_generator() { randombytes_buf(key_.data(), key_.size()); }
    ~thread_generator()
    {
        sodium_memzero(key_.data(), key_.size());
        sodium_memzero(stock_.data(), stock_.size());
    }
    thread_generator(const thread_generator&) = delete;
    thread_generator& operator=(const thread_generator&) = delete;

    void fill(unsigned char* out, std::size_t n)
    {
        while (n > 0) {
            if (n > stock_.size() / 2) {
                // Straight into the output under the stream of nonce 1; the refill that
                // follows uses nonce 0 of the same key, then the key is gone.
                const std::size_t chunk = std::min(n, max_chunk);
                crypto_stream_chacha20_ietf(out, chunk, bulk_nonce.data(), key_.data());
                refill();
                out += chunk;
                n -= chunk;
                continue;
            }
            if (left_ < n)
                refill();
            unsigned char* from = stock_.data() + (stock_.size() - left_);
            std::memcpy(out, from, n);
            sodium_memzero(from, n);
            left_ -= n;
            return;
        }
    }

private:
    static constexpr std::size_t max_chunk = std::size_t{1} << 20;
    static constexpr std::array<unsigned char, crypto_stream_chacha20_ietf_NONCEBYTES> refill_nonce{};
    static constexpr std::array<unsigned char, crypto_stream_chacha20_ietf_NONCEBYTES> bulk_nonce{1};

    void refill()
    {
        std::array<unsigned char, crypto_stream_chacha20_ietf_KEYBYTES + stock_bytes> block;
        crypto_stream_chacha20_ietf(block.data(), block.size(), refill_nonce.data(), key_.data());
        std::memcpy(key_.data(), block.data(), key_.size());
        std::memcpy(stock_.data(), block.data() + key_.size(), stock_.size());
        sodium_memzero(block.data(), block.size());
        left_ = stock_.size();
    }

    static constexpr std::size_t stock_bytes = 480; // with the key, eight ChaCha20 blocks
    std::array<unsigned char, crypto_stream_chacha20_ietf_KEYBYTES> key_{};
    std::array<unsigned char, stock_bytes> stock_{};
    std::size_t left_ = 0;
};

void fill(void* out, std::size_t n)
{
    thread_local thread_generator generator;
    generator.fill(static_cast<unsigned char*>(out), n);
}

// The thread's generator as a standard bit source, for uniform draws.
struct generator_bits
{
    using result_type = std::uint64_t;
    static constexpr result_type min() { return 0; }
    static constexpr result_type max() { return std::numeric_limits<result_type>::max(); }
    result_type operator()() const
    {
        result_type value = 0;
        fill(&value, sizeof value);
        return value;
    }
};

std::uint64_t draw(std::uint64_t low, std::uint64_t high)
{
    std::uniform_int_distribution<std::uint64_t> range(low, high);
    generator_bits bits;
    return range(bits);
}

} // namespace

std::string random_bytes(std::uint64_t n)
{
    std::string bytes(n, '\0');
    fill(bytes.data(), bytes.size());
    return bytes;
}

std::string random_string(std::uint64_t minimum, std::uint64_t maximum)
{
    return random_bytes(draw(minimum, maximum));
}

std::string random_string(std::uint64_t minimum, std::uint64_t maximum, std::uint64_t step)
{
    return random_bytes(minimum + step * draw(0, (maximum - minimum) / step - 1));
}

CryptoPP::SecByteBlock random_block(std::uint64_t n)
{
    CryptoPP::SecByteBlock block(n);
    fill(block.data(), block.size());
    return block;
}

CryptoPP::SecByteBlock integer_to_block(const CryptoPP::Integer& value)
{
    std::size_t size = std::max<std::size_t>(value.MinEncodedSize(CryptoPP::Integer::UNSIGNED), 1);
    CryptoPP::SecByteBlock block(size);
    value.Encode(block, block.size(), CryptoPP::Integer::UNSIGNED);
    return block;
}

CryptoPP::SecByteBlock make_block(const void* data, std::size_t size)
{
    return CryptoPP::SecByteBlock(static_cast<const CryptoPP::byte*>(data), size);
}

std::string_view view_head(std::size_t n, std::string_view view)
{
    return view.size() < n ? std::string_view{} : view.substr(0, n);
}

std::string_view view_tail(std::size_t n, std::string_view view)
{
    return view.size() < n ? std::string_view{} : view.substr(view.size() - n);
}

} // namespace tav
