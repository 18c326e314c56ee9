/*
 * Seals messages with x25519_encrypter and opens them through a receiver whose key agreement and
 * hash come from libsodium, so the sender is not checked against itself. The receiver is held to
 * published answers, then boxes are opened with the right key, the wrong key and after changes.
 * Further tests cover refused input, printing and converted Ed25519 keys, which go back through
 * the same receiver. The fixture initialises libsodium before its tests run.
 */
#include "crypto/ed25519_to_x25519.h"
#include "crypto/x25519_encrypter.h"

#include "core/hex.h"
#include "core/security_exception.h"
#include "crypto/aes_gcm.h"
#include "crypto/ed25519_keys.h"
#include "unhex.h"
#include "x25519_open.h"

#include <gtest/gtest.h>

#include <sodium.h>

#include <sstream>

namespace tav {
namespace {

using namespace std::string_view_literals;

// The published X25519 examples: two single multiplications and one key agreement.
const std::string alice_private = test::unhex("77076d0a7318a57d3c16c17251b26645df4c2f87ebc0992ab177fba51db92c2a");
const std::string alice_public = test::unhex("8520f0098930a754748b7ddcb43ef75a0dbf3a0d26381af4eba4a98eaa9b4e6a");
const std::string bob_private = test::unhex("5dab087e624a8a4b79e17f8b83800ee66f3bb1292618b6fd1c2f8b27ff88e0eb");
const std::string bob_public = test::unhex("de9edb7d7b7dc1b4d35b61c2ece435373f8343c85b78674dadfc7e146f882b4f");

class x25519 : public ::testing::Test
{
protected:
    // sodium_init() answers 1 when the library is already initialised, so 0 and 1 both pass and -1
    // is the failure.
    static void SetUpTestSuite() { ASSERT_GE(sodium_init(), 0); }
};

std::string scalarmult_base(std::string_view scalar)
{
    std::string out(32, '\0');
    crypto_scalarmult_base(reinterpret_cast<unsigned char*>(out.data()), reinterpret_cast<const unsigned char*>(scalar.data()));
    return out;
}

// A thrown exception, an empty answer and a wrong text count as not opened. The plain text must
// not be empty: open_sealed also answers empty for a box it refuses, and the two would compare
// equal.
bool opens(std::string_view private_key, std::string_view sealed, std::string_view plain)
{
    try {
        return test::open_sealed(private_key, sealed) == plain;
    } catch (const std::exception&) {
        return false;
    }
}

TEST_F(x25519, known_answers_of_the_receiving_side)
{
    struct row {
        const char* scalar;
        const char* point;
        const char* result;
    };
    // Both rows use bits that X25519 itself fixes or ignores: the first scalar starts with a5,
    // whose low three bits are cleared, and the second point ends in 93, whose top bit is masked
    // off.
    const row rows[] = {
        {"a546e36bf0527c9d3b16154b82465edd62144c0ac1fc5a18506a2244ba449ac4",
            "e6db6867583030db3594c1a424b15f7c726624ec26b3353b10a903a6d0ab1c4c",
            "c3da55379de9c6908e94ea4df28d084f32eccf03491c71f754b4075577a28552"},
        {"4b66e9d4d1b4673c5ad22691957d6af5c11b6421e0ea01d42ca4169e7918ba0d",
            "e5210f12786811d3f4b7959d0538ae2c31dbe7106fc03c3efc4cd549c715a493",
            "95cbde9476e8907d7aade45cb4b873f88b595a68799fa152e6f8f7647aac7957"},
    };
    for (const auto& r : rows)
        EXPECT_EQ(to_hex(test::scalarmult(test::unhex(r.scalar), test::unhex(r.point))), r.result);
    EXPECT_EQ(scalarmult_base(alice_private), alice_public);
    EXPECT_EQ(scalarmult_base(bob_private), bob_public);
    EXPECT_EQ(to_hex(test::scalarmult(alice_private, bob_public)),
        "4a5d9d5ba4ce2de1728e3bf480350f25e07e21c947d19e3376f09b3c1e161742");
}

TEST_F(x25519, sealed_to_a_published_key_opens_with_its_private_key)
{
    x25519_encrypter to_bob(bob_public);
    // One byte of text costs 60 more: 32 for the ephemeral key, 12 for the nonce and 16 for the
    // tag. The same sum gives 300 + 60 = 360 below.
    EXPECT_EQ(to_bob.encrypt("x"sv).size(), 61u);
    const std::string plain(300, 'p');
    const std::string a = to_bob.encrypt(plain);
    const std::string b = to_bob.encrypt(plain);
    ASSERT_EQ(a.size(), 360u);
    // The same text sealed twice to the same key must still get a new ephemeral key and a new
    // nonce.
    EXPECT_NE(a.substr(0, 32), b.substr(0, 32));
    EXPECT_NE(a.substr(32, 12), b.substr(32, 12));
    EXPECT_TRUE(opens(bob_private, a, plain));
    EXPECT_TRUE(opens(bob_private, b, plain));
    EXPECT_FALSE(opens(alice_private, a, plain));

    for (std::size_t i = 0; i < a.size(); ++i) {
        std::string changed = a;
        // Bit 255 of the ephemeral key leaves the secret unchanged: only the additional data
        // catches that change.
        changed[i] ^= (i == 31 ? 0x80 : 0x01);
        EXPECT_FALSE(opens(bob_private, changed, plain)) << "byte " << i;
    }
}

TEST_F(x25519, refusals)
{
    // A default-built encrypter holds no key and answers empty, whereas passing an empty key to
    // the constructor throws, as size 0 shows below.
    x25519_encrypter empty;
    EXPECT_TRUE(empty.encrypt("x"sv).empty());
    EXPECT_TRUE(empty.invalid());
    try {
        empty.validate();
        ADD_FAILURE() << "validated without a key";
    } catch (const security_exception& e) {
        EXPECT_STREQ(e.what(), "Invalid x25519 key");
    }
    EXPECT_TRUE(x25519_encrypter(bob_public).encrypt(""sv).empty());
    EXPECT_TRUE(x25519_encrypter(bob_public).encrypt(nullptr, 3).empty());

    for (std::size_t size : {0u, 31u, 33u}) {
        try {
            x25519_encrypter wrong(std::string(size, 'k'));
            ADD_FAILURE() << "accepted a key of " << size << " bytes";
        } catch (const security_exception& e) {
            EXPECT_STREQ(e.what(), "Invalid x25519 public key");
        }
    }
    x25519_encrypter kept(bob_public);
    // A refused key must not replace the one in use: the call throws with the old key still in
    // place.
    EXPECT_THROW(kept.set_public_key(std::string(33, 'k')), security_exception);
    EXPECT_EQ(kept.public_key(), bob_public);

    // Points of small order give an all-zero secret: the agreement is refused.
    for (const std::string& point : {std::string(32, '\0'), "\x01" + std::string(31, '\0')})
        EXPECT_TRUE(x25519_encrypter(point).encrypt("x"sv).empty());
}

TEST_F(x25519, printing_and_clear)
{
    x25519_encrypter encrypter(alice_public);
    std::ostringstream text;
    text << encrypter;
    EXPECT_EQ(text.str(), "[x25519_encrypter]\npublic_key: " + to_hex(alice_public) + "\n");
    encrypter.clear();
    EXPECT_FALSE(encrypter.valid());
    std::ostringstream cleared;
    cleared << encrypter;
    EXPECT_EQ(cleared.str(), "[x25519_encrypter]\npublic_key: \n");
}

TEST_F(x25519, key_conversion)
{
    // The published Ed25519 keys and their images under the Edwards-to-Montgomery map
    // (u = (1 + y) / (1 - y)) and the clamped SHA-512 of the seed, computed independently.
    struct row {
        const char* ed_secret;
        const char* ed_public;
        const char* x_private;
        const char* x_public;
    };
    const row rows[] = {
        {"9d61b19deffd5a60ba844af492ec2cc44449c5697b326919703bac031cae7f60",
            "d75a980182b10ab7d54bfed3c964073a0ee172f3daa62325af021a68f707511a",
            "307c83864f2833cb427a2ef1c00a013cfdff2768d980c0a3a520f006904de94f",
            "d85e07ec22b0ad881537c2f44d662d1a143cf830c57aca4305d85c7a90f6b62e"},
        {"4ccd089b28ff96da9db6c346ec114e0f5b8a319f35aba624da8cf6ed4fb8a6fb",
            "3d4017c3e843895a92b70aa74d1b7ebc9c982ccf2ec4968cc0cd55f12af4660c",
            "68bd9ed75882d52815a97585caf4790a7f6c6b3b7f821c5e259a24b02e502e51",
            "25c704c594b88afc00a76b69d1ed2b984d7e22550f3ed0802d04fbcd07d38d47"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.ed_public);
        EXPECT_EQ(to_hex(ed25519_to_x25519_public_key(test::unhex(r.ed_public))), r.x_public);
        // The first expected private key shows the clamping: its first byte 30 has the low three
        // bits clear, and its last byte 4f has the top bit clear and the next one set.
        EXPECT_EQ(to_hex(ed25519_to_x25519_private_key(test::unhex(r.ed_secret))), r.x_private);
    }

    ed25519_keys keys(true);
    const std::string x_private = ed25519_to_x25519_private_key(keys.private_key());
    const std::string x_public = ed25519_to_x25519_public_key(keys.public_key());
    ASSERT_EQ(x_public.size(), 32u);
    // The private and public halves are converted separately, so multiplying the base point by one
    // must give the other.
    EXPECT_EQ(scalarmult_base(x_private), x_public);
    EXPECT_TRUE(opens(x_private, x25519_encrypter(x_public).encrypt("push"sv), "push"));

    // These bytes are y = 1 in little-endian order, where 1 - y is zero and the map has no result.
    // The wrong lengths and the null pointer that follow are likewise answered with an empty
    // string, not an exception.
    EXPECT_TRUE(ed25519_to_x25519_public_key("\x01" + std::string(31, '\0')).empty());
    EXPECT_TRUE(ed25519_to_x25519_public_key(std::string(33, 'k')).empty());
    EXPECT_TRUE(ed25519_to_x25519_private_key(std::string(31, 'k')).empty());
    EXPECT_TRUE(ed25519_to_x25519_public_key(nullptr, 32).empty());
}

} // namespace
} // namespace tav
