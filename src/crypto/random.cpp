#include "crypto/random.h"

#include <random>

#include <cryptopp/integer.h>
#include <cryptopp/osrng.h>
#include <cryptopp/secblock.h>

namespace tav {

namespace {

std::uint64_t draw(std::uint64_t low, std::uint64_t high)
{
    std::random_device device("default");
    std::uniform_int_distribution<std::uint64_t> range(low, high);
    return range(device);
}

} // namespace

std::string random_bytes(std::uint64_t n)
{
    std::string bytes(n, '\0');
    if (n != 0) {
        CryptoPP::AutoSeededRandomPool pool;
        pool.GenerateBlock(reinterpret_cast<CryptoPP::byte*>(bytes.data()), bytes.size());
    }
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
    if (n != 0) {
        CryptoPP::AutoSeededRandomPool pool;
        pool.GenerateBlock(block, block.size());
    }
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
