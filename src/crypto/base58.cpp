#include "crypto/base58.h"

#include <vector>

namespace tav {

namespace {

constexpr char alphabet[] = "123456789ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz";

} // namespace

std::string base58_encode(const void* data, std::size_t size)
{
    const auto* bytes = static_cast<const unsigned char*>(data);
    std::size_t zeros = 0;
    while (zeros < size && bytes[zeros] == 0)
        ++zeros;
    // log(256) / log(58) < 1.38: enough digits for the rest.
    std::vector<unsigned char> digits((size - zeros) * 138 / 100 + 1, 0);
    std::size_t used = 0;
    for (std::size_t i = zeros; i < size; ++i) {
        unsigned carry = bytes[i];
        std::size_t j = 0;
        for (auto it = digits.rbegin(); (carry != 0 || j < used) && it != digits.rend(); ++it, ++j) {
            carry += 256u * *it;
            *it = static_cast<unsigned char>(carry % 58);
            carry /= 58;
        }
        used = j;
    }
    auto first = digits.begin() + static_cast<std::ptrdiff_t>(digits.size() - used);
    std::string text(zeros, '1');
    for (auto it = first; it != digits.end(); ++it)
        text.push_back(alphabet[*it]);
    return text;
}

std::string base58_encode(std::string_view bytes)
{
    return base58_encode(bytes.data(), bytes.size());
}

} // namespace tav
