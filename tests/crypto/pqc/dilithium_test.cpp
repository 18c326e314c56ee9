/*
 * Tests the Dilithium functions for key generation, detached signatures and signed messages, in
 * which the signature comes first and the message follows. A seeded generator stands in for the
 * random source where output must repeat: once to compare a whole record with a fixed digest, and
 * once to build the shared pair. The remaining cases alter keys, messages and signature bytes and
 * expect -1, with special attention to hints that could be encoded in more than one way.
 */
#include "crypto/pqc/dilithium.h"

#include "crypto/pqc/known_answer.h"
#include "crypto/pqc/nist_drbg.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

namespace tav {
namespace {

using bytes = std::vector<std::uint8_t>;

// Sizes both key buffers before the constructor body fills them, and wraps the pointer-based calls
// so that the tests can work with vectors.
struct dilithium_pair
{
    bytes public_key = bytes(dilithium_public_key_bytes);
    bytes private_key = bytes(dilithium_private_key_bytes);
    dilithium_pair() { dilithium_keypair(public_key.data(), private_key.data()); }

    // A fixed pair for the failure cases, so that the signatures they tamper with have the
    // same shape on every run.
    static const dilithium_pair& shared()
    {
        // The returned pair is constructed before the locals are destroyed, so the override is
        // active for the whole key generation. It is then removed before the generator it points
        // to, because it was declared after it.
        static const dilithium_pair pair = [] {
            std::uint8_t entropy[48];
            std::memset(entropy, 0x42, sizeof entropy);
            test::nist_drbg drbg(entropy);
            test::pqc_random_override deterministic(drbg);
            return dilithium_pair();
        }();
        return pair;
    }

    bytes sign(const bytes& message) const
    {
        bytes signature(dilithium_signature_bytes);
        std::size_t length = 0;
        EXPECT_EQ(dilithium_signature(signature.data(), &length, message.data(), message.size(), private_key.data()), 0);
        EXPECT_EQ(length, dilithium_signature_bytes);
        return signature;
    }

    int verify(const bytes& signature, const bytes& message) const
    {
        return dilithium_verify(signature.data(), signature.size(), message.data(), message.size(), public_key.data());
    }
};

TEST(dilithium, reproduces_the_known_answer)
{
    auto drbg = test::nist_drbg::counting();
    std::uint8_t seed[48];
    drbg.random_bytes(seed, sizeof seed);
    std::string message = drbg.random_string(33);
    // The order of draws matters: the counting generator first yields the seed, then the message,
    // and only then is it restarted from that seed for key generation. Swapping any of these steps
    // changes the record and its digest.
    drbg.init(seed);

    bytes public_key(dilithium_public_key_bytes), private_key(dilithium_private_key_bytes);
    bytes signed_message(dilithium_signature_bytes + message.size());
    std::size_t signed_length = 0;
    {
        // The scope limits the override to key generation and signing, so the random source is
        // back to normal for what follows.
        test::pqc_random_override deterministic(drbg);
        ASSERT_EQ(dilithium_keypair(public_key.data(), private_key.data()), 0);
        ASSERT_EQ(dilithium_sign(signed_message.data(), &signed_length,
                      reinterpret_cast<const std::uint8_t*>(message.data()), message.size(), private_key.data()),
            0);
    }
    // A signature takes 4595 bytes and the message 33, which makes 4628.
    ASSERT_EQ(signed_length, 4628u);

    test::known_answer record;
    record.number("count", 0);
    record.line("seed", seed, sizeof seed);
    record.number("mlen", message.size());
    record.line("msg", message);
    record.line("pk", public_key.data(), public_key.size());
    record.line("sk", private_key.data(), private_key.size());
    record.number("smlen", signed_length);
    record.line("sm", signed_message.data(), signed_length);
    EXPECT_EQ(record.sha256(), "984ea5f06b13778292f60ecc07301af76e375f1bb9f4a39d676513439e1e83a2");

    // The buffer has the full signed length and not just the message length, because a failed open
    // also wipes that many bytes.
    bytes opened(signed_length);
    std::size_t opened_length = 0;
    ASSERT_EQ(dilithium_open(opened.data(), &opened_length, signed_message.data(), signed_length, public_key.data()), 0);
    EXPECT_EQ(std::string(opened.begin(), opened.begin() + static_cast<long>(opened_length)), message);

    // Every region of the signed message counts: challenge seed, z, hint positions, hint
    // totals and the message itself.
    for (std::size_t i = 0; i < signed_length; i += (i < 32 || i >= 4500) ? 1 : 13) {
        // The step of 13 only thins out the middle. Starting from 32 it reaches 4491 and then
        // 4504, from where every byte is tried, so the hint section at 4512 and the message are
        // covered completely.
        bytes changed = signed_message;
        changed[i] ^= 0x01;
        EXPECT_EQ(dilithium_open(opened.data(), &opened_length, changed.data(), signed_length, public_key.data()), -1)
            << "byte " << i;
    }
}

TEST(dilithium, signing_is_deterministic_and_covers_empty_messages)
{
    const auto& pair = dilithium_pair::shared();
    bytes message{'h', 'e', 'l', 'l', 'o'};
    bytes signature = pair.sign(message);
    // Two calls with no override installed give equal bytes, so the signature depends only on the
    // key and the message.
    EXPECT_EQ(pair.sign(message), signature);
    EXPECT_EQ(pair.verify(signature, message), 0);

    bytes empty;
    bytes empty_signature = pair.sign(empty);
    EXPECT_EQ(pair.verify(empty_signature, empty), 0);
    EXPECT_EQ(pair.verify(empty_signature, message), -1);

    bytes other_key = pair.public_key;
    other_key[100] ^= 0x10;
    EXPECT_EQ(dilithium_verify(signature.data(), signature.size(), message.data(), message.size(), other_key.data()),
        -1);

    // The override is gone by now, so this pair comes from the ordinary random source and differs
    // from the shared one.
    dilithium_pair other;
    EXPECT_NE(other.public_key, pair.public_key);
    EXPECT_EQ(other.verify(signature, message), -1);
}

TEST(dilithium, refuses_malformed_signatures)
{
    const auto& pair = dilithium_pair::shared();
    bytes message{'x'};
    bytes signature = pair.sign(message);
    ASSERT_EQ(pair.verify(signature, message), 0);

    bytes longer = signature;
    longer.push_back(0);
    EXPECT_EQ(pair.verify(longer, message), -1);
    EXPECT_EQ(pair.verify(bytes(signature.begin(), signature.end() - 1), message), -1);

    // The hint section holds 75 position bytes, then 8 running totals. Each case below after
    // the first writes the same hints in another form, which would verify but for the
    // checks that keep signatures from being altered. The shared pair is deterministic, so
    // the preconditions hold on every run.
    constexpr std::size_t positions = 4512, totals = 4587;
    // The totals are cumulative, so the last of the eight is the number of hints in use. It must
    // be below 75 so that at least one padding byte is left at positions + ones for the cases that
    // write there.
    const unsigned int ones = signature[totals + 7];
    ASSERT_LT(ones, 75u);
    std::size_t start = 0;
    // Finds the first element with two or more hints and leaves start at its first position. With
    // totals 1, 4, ... element 0 has one hint, so start becomes 1; element 1 has 4 - 1 = 3, so the
    // loop stops and positions 1 and 2 can be swapped within the same element. The assertion ends
    // the search before it runs past the totals.
    for (std::size_t element = 0; signature[totals + element] - start < 2; ++element) {
        ASSERT_LT(element, 7u);
        start = signature[totals + element];
    }

    struct tamper
    {
        const char* what;
        std::function<void(bytes&)> apply;
    };
    const tamper cases[] = {
        // Ascending bytes all the way through the totals: without the bound on the totals
        // the last element would be read from beyond the end of the signature.
        {"totals above 75",
            [&](bytes& s) {
                for (std::size_t i = 0; i < 75; ++i)
                    s[positions + i] = static_cast<std::uint8_t>(i);
                for (std::size_t e = 0; e < 7; ++e)
                    s[totals + e] = static_cast<std::uint8_t>(76 + e);
                // The bytes now run 0 to 74, 76 to 82 and 200, so a check for ascending order
                // alone would pass. A last total of 200 would reach offset 4512 + 199 = 4711,
                // while the signature ends at 4595.
                s[totals + 7] = 200;
            }},
        {"a position written twice",
            [&](bytes& s) {
                s[positions + ones] = s[positions + ones - 1];
                // Trailing elements without hints repeat the last total, so each of them has to be
                // raised as well. With totals ending 60, 62, 62 both 62s become 63, which places
                // the repeated position in the last element that has hints.
                for (std::size_t e = 7; s[totals + e] == ones; --e)
                    s[totals + e] = static_cast<std::uint8_t>(ones + 1);
            }},
        {"positions out of order",
            [&](bytes& s) { std::swap(s[positions + start], s[positions + start + 1]); }},
        {"non-zero padding", [&](bytes& s) { s[positions + ones] = 1; }},
    };
    for (const auto& c : cases) {
        bytes changed = signature;
        c.apply(changed);
        EXPECT_EQ(pair.verify(changed, message), -1) << c.what;
    }
}

TEST(dilithium, open_refuses_short_input_and_wipes_the_output)
{
    const auto& pair = dilithium_pair::shared();
    bytes signed_message(dilithium_signature_bytes - 1, 0x5A);
    bytes out(signed_message.size(), 0xFF);
    std::size_t length = 0;
    EXPECT_EQ(dilithium_open(out.data(), &length, signed_message.data(), signed_message.size(), pair.public_key.data()),
        -1);
    // On failure the length is set to the largest size_t value, so it must not be used as a size
    // before the return value has been checked.
    EXPECT_EQ(length, static_cast<std::size_t>(-1));
    EXPECT_EQ(out, bytes(out.size(), 0));

    // Signing in place: the message already lies at the start of the output buffer.
    bytes buffer(dilithium_signature_bytes + 3);
    buffer[0] = 'a', buffer[1] = 'b', buffer[2] = 'c';
    // Input and output overlap here: the message has to move behind the 4595 signature bytes
    // before the signature is written over the start of the buffer. The total is 4598 bytes.
    ASSERT_EQ(dilithium_sign(buffer.data(), &length, buffer.data(), 3, pair.private_key.data()), 0);
    EXPECT_EQ(length, buffer.size());
    bytes message(buffer.size());
    ASSERT_EQ(dilithium_open(message.data(), &length, buffer.data(), buffer.size(), pair.public_key.data()), 0);
    EXPECT_EQ(length, 3u);
    EXPECT_EQ(std::string(message.begin(), message.begin() + 3), "abc");
}

} // namespace
} // namespace tav
