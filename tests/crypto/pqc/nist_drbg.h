// The AES-256 CTR generator that the post-quantum known-answer files were made with, and a
// guard that routes pqc_random_bytes to it on the calling thread, so that a test reproduces
// those files byte for byte.
#pragma once

#include "crypto/pqc/pqc_random.h"

#include <cryptopp/aes.h>

#include <cstdint>
#include <cstring>
#include <string>

namespace tav::test {

class nist_drbg
{
public:
    explicit nist_drbg(const std::uint8_t entropy[48]) { init(entropy); }

    // Where the known-answer files start: entropy bytes 0 to 47.
    static nist_drbg counting()
    {
        std::uint8_t entropy[48];
        for (int i = 0; i < 48; ++i)
            entropy[i] = static_cast<std::uint8_t>(i);
        return nist_drbg(entropy);
    }

    void init(const std::uint8_t entropy[48])
    {
        std::memset(key_, 0, sizeof key_);
        std::memset(v_, 0, sizeof v_);
        update(entropy);
    }

    void random_bytes(std::uint8_t* out, std::size_t length)
    {
        std::uint8_t block[16];
        while (length > 0) {
            next_block(block);
            std::size_t take = length < 16 ? length : 16;
            std::memcpy(out, block, take);
            out += take;
            length -= take;
        }
        update(nullptr);
    }

    std::string random_string(std::size_t length)
    {
        std::string bytes(length, '\0');
        random_bytes(reinterpret_cast<std::uint8_t*>(bytes.data()), length);
        return bytes;
    }

private:
    // Increments V as a 128-bit big-endian number and encrypts it.
    void next_block(std::uint8_t block[16])
    {
        for (int j = 15; j >= 0; --j)
            if (++v_[j] != 0)
                break;
        CryptoPP::AES::Encryption aes(key_, sizeof key_);
        aes.ProcessBlock(v_, block);
    }

    void update(const std::uint8_t* data)
    {
        std::uint8_t temp[48];
        for (int i = 0; i < 3; ++i)
            next_block(temp + 16 * i);
        if (data != nullptr)
            for (int i = 0; i < 48; ++i)
                temp[i] ^= data[i];
        std::memcpy(key_, temp, 32);
        std::memcpy(v_, temp + 32, 16);
    }

    std::uint8_t key_[32];
    std::uint8_t v_[16];
};

class pqc_random_override
{
public:
    explicit pqc_random_override(nist_drbg& drbg)
    {
        set_pqc_random_hook(
            [](void* context, std::uint8_t* buffer, std::size_t length) {
                static_cast<nist_drbg*>(context)->random_bytes(buffer, length);
            },
            &drbg);
    }
    ~pqc_random_override() { set_pqc_random_hook(nullptr, nullptr); }
    pqc_random_override(const pqc_random_override&) = delete;
    pqc_random_override& operator=(const pqc_random_override&) = delete;
};

} // namespace tav::test
