// The text of one known-answer record as the reference test harness prints it, and its
// SHA-256, which the tests compare with the published digests.
#pragma once

#include <cryptopp/hex.h>
#include <cryptopp/sha.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace tav::test {

class known_answer
{
public:
    void line(std::string_view label, const void* bytes, std::size_t size)
    {
        static constexpr char digits[] = "0123456789ABCDEF";
        text_.append(label).append(" = ");
        auto p = static_cast<const std::uint8_t*>(bytes);
        for (std::size_t i = 0; i < size; ++i) {
            text_.push_back(digits[p[i] >> 4]);
            text_.push_back(digits[p[i] & 15]);
        }
        text_.push_back('\n');
    }

    void line(std::string_view label, std::string_view bytes) { line(label, bytes.data(), bytes.size()); }

    void number(std::string_view label, std::size_t value)
    {
        text_.append(label).append(" = ").append(std::to_string(value)).push_back('\n');
    }

    std::string sha256() const
    {
        std::string digest;
        CryptoPP::SHA256 hash;
        CryptoPP::StringSource source(text_, true,
            new CryptoPP::HashFilter(hash, new CryptoPP::HexEncoder(new CryptoPP::StringSink(digest), false)));
        return digest;
    }

    const std::string& text() const { return text_; }

private:
    std::string text_;
};

} // namespace tav::test
