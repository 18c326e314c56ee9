/*
 * Tests the Kyber functions for key generation, encapsulation and decapsulation. A seeded
 * generator makes one run repeatable, so that its record can be compared with a fixed digest; the
 * other cases use fresh pairs. They pin down the layout of the private key and the implicit
 * rejection built on it: a refused ciphertext still returns 0 and yields a secret, which only
 * differs from the one the sender holds.
 */
#include "crypto/pqc/kyber.h"

#include "crypto/pqc/fips202.h"
#include "crypto/pqc/known_answer.h"
#include "crypto/pqc/nist_drbg.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace tav {
namespace {

using bytes = std::vector<std::uint8_t>;

struct kyber_pair
{
    bytes public_key = bytes(kyber_public_key_bytes);
    bytes private_key = bytes(kyber_private_key_bytes);
    kyber_pair() { EXPECT_EQ(kyber_keypair(public_key.data(), private_key.data()), 0); }

    // The status is 0 even for a ciphertext that is refused, so the expectation holds for the
    // tampered cases too and only the secret tells them apart.
    bytes decapsulate(const bytes& ciphertext) const
    {
        bytes secret(kyber_shared_secret_bytes);
        EXPECT_EQ(kyber_decapsulate(secret.data(), ciphertext.data(), private_key.data()), 0);
        return secret;
    }
};

// What decapsulation must give for a ciphertext it refuses: SHAKE256(z, SHA3-256(ciphertext)).
bytes rejection_secret(const kyber_pair& pair, const bytes& ciphertext)
{
    std::uint8_t input[64];
    // These are the last 32 bytes of the 3168-byte private key, the secret value z that makes the
    // rejection result unpredictable to anyone without the key.
    std::memcpy(input, pair.private_key.data() + 3136, 32);
    fips202::sha3_256(input + 32, ciphertext.data(), ciphertext.size());
    bytes secret(32);
    fips202::shake256(secret.data(), secret.size(), input, sizeof input);
    return secret;
}

TEST(kyber, reproduces_the_known_answer)
{
    auto drbg = test::nist_drbg::counting();
    std::uint8_t seed[48];
    drbg.random_bytes(seed, sizeof seed);
    drbg.init(seed);

    bytes public_key(kyber_public_key_bytes), private_key(kyber_private_key_bytes);
    bytes ciphertext(kyber_ciphertext_bytes), secret(kyber_shared_secret_bytes);
    {
        // Both calls draw from the same generator, so key generation has to come before
        // encapsulation for the bytes to match the record.
        test::pqc_random_override deterministic(drbg);
        ASSERT_EQ(kyber_keypair(public_key.data(), private_key.data()), 0);
        ASSERT_EQ(kyber_encapsulate(ciphertext.data(), secret.data(), public_key.data()), 0);
    }

    test::known_answer record;
    record.number("count", 0);
    record.line("seed", seed, sizeof seed);
    record.line("pk", public_key.data(), public_key.size());
    record.line("sk", private_key.data(), private_key.size());
    record.line("ct", ciphertext.data(), ciphertext.size());
    record.line("ss", secret.data(), secret.size());
    EXPECT_EQ(record.sha256(), "5afcf2a568ad32d49b55105b032af1850f03f3888ff9e2a72f4059c58e968f60");

    bytes decapsulated(kyber_shared_secret_bytes);
    ASSERT_EQ(kyber_decapsulate(decapsulated.data(), ciphertext.data(), private_key.data()), 0);
    EXPECT_EQ(decapsulated, secret);
}

TEST(kyber, private_key_carries_the_public_key_and_its_hash)
{
    kyber_pair pair, other;
    EXPECT_NE(pair.public_key, other.public_key);
    // The private key is laid out as 1536 bytes of its own, the 1568-byte public key up to 3104,
    // that key's 32-byte hash up to 3136, and z up to 3168. The rejection helper relies on the
    // same offsets.
    EXPECT_TRUE(std::equal(pair.public_key.begin(), pair.public_key.end(), pair.private_key.begin() + 1536));
    std::uint8_t hash[32];
    fips202::sha3_256(hash, pair.public_key.data(), pair.public_key.size());
    EXPECT_TRUE(std::equal(hash, hash + 32, pair.private_key.begin() + 3104));
}

TEST(kyber, decapsulation_rejects_implicitly)
{
    kyber_pair pair;
    bytes ciphertext(kyber_ciphertext_bytes), secret(kyber_shared_secret_bytes);
    ASSERT_EQ(kyber_encapsulate(ciphertext.data(), secret.data(), pair.public_key.data()), 0);
    EXPECT_EQ(pair.decapsulate(ciphertext), secret);

    bytes second_ciphertext(kyber_ciphertext_bytes), second_secret(kyber_shared_secret_bytes);
    kyber_encapsulate(second_ciphertext.data(), second_secret.data(), pair.public_key.data());
    EXPECT_NE(second_ciphertext, ciphertext);
    EXPECT_NE(second_secret, secret);

    // One changed bit in u, one in v, and a ciphertext of zeros: each gives the rejection
    // secret, the same on every call, and still no error.
    std::vector<bytes> refused;
    for (std::size_t at : {std::size_t(0), std::size_t(1500)}) {
        refused.push_back(ciphertext);
        refused.back()[at] ^= 0x04;
    }
    refused.push_back(bytes(kyber_ciphertext_bytes, 0));
    for (const auto& c : refused) {
        bytes rejected = pair.decapsulate(c);
        EXPECT_NE(rejected, secret);
        // Recomputing the value independently proves more than a mere difference from the real
        // secret: the result must depend on both z and the refused ciphertext.
        EXPECT_EQ(rejected, rejection_secret(pair, c));
        EXPECT_EQ(pair.decapsulate(c), rejected);
    }

    // A foreign key pair cannot open it either.
    kyber_pair other;
    // The rejection secret is derived from the other pair's own z, not from anything in the pair
    // that the ciphertext was made for.
    EXPECT_EQ(other.decapsulate(ciphertext), rejection_secret(other, ciphertext));
}

TEST(kyber, accepts_public_keys_with_unreduced_fields)
{
    kyber_pair pair;
    bytes key = pair.public_key;
    // The first two 12-bit fields become 4095 and 3329.
    key[0] = 0xFF;
    key[1] = 0x1F;
    key[2] = 0xD0;
    bytes ciphertext(kyber_ciphertext_bytes), secret(kyber_shared_secret_bytes, 0);
    EXPECT_EQ(kyber_encapsulate(ciphertext.data(), secret.data(), key.data()), 0);
    // The buffer started as zeros, so any other content shows that a secret was really written.
    EXPECT_NE(secret, bytes(kyber_shared_secret_bytes, 0));
}

} // namespace
} // namespace tav
