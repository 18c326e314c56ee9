/*
 * Checks Ed25519 signing and verifying against fixed vectors, then generated pairs, key
 * replacement and printing. Setting a private key derives the public half, while setting a public
 * key stores it as given, so the order of the two calls decides which public key verify uses. Keys
 * that are not 32 bytes long throw and leave the stored ones in place. Absent keys do not throw:
 * they make valid and verify false and sign empty.
 */
#include "crypto/ed25519_object.h"
#include "crypto/ed25519_verifier.h"

#include "core/hex.h"
#include "core/security_exception.h"
#include "unhex.h"

#include <gtest/gtest.h>

#include <sstream>

namespace tav {
namespace {

using namespace std::string_view_literals;

// The published Ed25519 test vectors (pure Ed25519).
struct vector {
    const char* name;
    // The 32-byte private key in hex; the public key follows from it.
    const char* secret;
    const char* public_key;
    // Hex as well, so "72" is the single byte 0x72.
    const char* message;
    const char* signature;
};

// Later tests pick rows by index, so the order matters: 0 is the empty message, 1 the one-byte and
// 2 the two-byte vector.
const vector vectors[] = {
    {"empty message", "9d61b19deffd5a60ba844af492ec2cc44449c5697b326919703bac031cae7f60",
        "d75a980182b10ab7d54bfed3c964073a0ee172f3daa62325af021a68f707511a", "",
        "e5564300c360ac729086e2cc806e828a84877f1eb8e5d974d873e065224901555fb8821590a33bacc61e39701cf9b46bd25bf5f0595bbe24655141438e7a100b"},
    {"one byte", "4ccd089b28ff96da9db6c346ec114e0f5b8a319f35aba624da8cf6ed4fb8a6fb",
        "3d4017c3e843895a92b70aa74d1b7ebc9c982ccf2ec4968cc0cd55f12af4660c", "72",
        "92a009a9f0d4cab8720e820b5f642540a2b27b5416503f8fb3762223ebdb69da085ac1e43e15996e458f3613d0f11d8c387b2eaeb4302aeeb00d291612bb0c00"},
    {"two bytes", "c5aa8df43f9f837bedb7442f31dcb7b166d38535076f094b85ce3a2e0b4458f7",
        "fc51cd8e6218a1a38da47ed00230f0580816ed13ba3303ac5deb911548908025", "af82",
        "6291d657deec24024827e69c3abe01a30ce548a284743a445e3680d7db5ac3ac18ff9b538d16f290ae67f760984dc6594a7c15e9716ed28dc027beceea1ec40a"},
};

// Goes through operator<<, so the tests compare exactly what would reach a log or a console.
std::string text_of(const auto& value)
{
    std::ostringstream out;
    out << value;
    return out.str();
}

TEST(ed25519, known_answers)
{
    for (const auto& v : vectors) {
        SCOPED_TRACE(v.name);
        const std::string message = test::unhex(v.message);
        const std::string signature = test::unhex(v.signature);
        ed25519_object keys;
        // Only the private half is set; the next line shows that the public half has been derived
        // from it.
        keys.set_private_key(test::unhex(v.secret));
        EXPECT_EQ(to_hex(keys.public_key()), v.public_key);
        EXPECT_TRUE(keys.valid());
        // Verifying accepts the signature of an empty message, although sign below refuses to make
        // one.
        EXPECT_TRUE(keys.verify(message, signature));
        // An empty message is never signed.
        EXPECT_EQ(to_hex(keys.sign(message)), message.empty() ? "" : v.signature);

        // Built from the published public key, so this check does not depend on the derivation
        // above.
        ed25519_verifier peer(test::unhex(v.public_key));
        EXPECT_TRUE(peer.verify(message, signature));
        std::string flipped = signature;
        // Byte 40 lies in the second 32-byte half of the signature, the scalar that follows the
        // encoded point.
        flipped[40] ^= 0x01;
        EXPECT_FALSE(peer.verify(message, flipped));
        EXPECT_FALSE(peer.verify(message + "x", signature));
        // The one-byte vector's signature ends in a zero byte: cut to 63 bytes, a reader that
        // fills up with zeros would take it.
        EXPECT_FALSE(peer.verify(message, std::string_view(signature).substr(0, 63)));
        // The first 64 bytes are a good signature, so it is the extra byte alone that must lead to
        // the refusal.
        EXPECT_FALSE(peer.verify(message, signature + '\0'));
        EXPECT_FALSE(keys.verify(message, std::string_view(signature).substr(0, 63)));
    }
}

TEST(ed25519, generated_pair_signs_and_prints_no_secret)
{
    ed25519_object keys(true);
    ASSERT_TRUE(keys.valid());
    EXPECT_EQ(keys.private_key().size(), 32u);
    EXPECT_EQ(keys.public_key().size(), 32u);
    const std::string signature = keys.sign("hello"sv);
    ASSERT_EQ(signature.size(), 64u);
    // Ed25519 derives its nonce from the key and the message, so signing the same text again gives
    // the same bytes.
    EXPECT_EQ(keys.sign("hello"sv), signature);
    EXPECT_TRUE(keys.verify("hello"sv, signature));
    EXPECT_TRUE(ed25519_verifier(keys.public_key()).verify("hello"sv, signature));
    std::string message = "hello";
    message[0] ^= 0x01;
    EXPECT_FALSE(keys.verify(message, signature));

    const std::string text = text_of(keys);
    EXPECT_EQ(text, "[ed25519_keys]\nprivate_key: 32 bytes\npublic_key: " + to_hex(keys.public_key()) + "\n");
    // Looks for the key's hex anywhere in the output, whatever the layout around it.
    EXPECT_EQ(text.find(to_hex(keys.private_key())), std::string::npos);

    for (unsigned level = 0; level <= 3; ++level) {
        EXPECT_NO_THROW(keys.validate(level));
        EXPECT_TRUE(keys.valid(level));
    }
    // Taken as a string of its own before generate replaces the pair.
    const std::string old_public(keys.public_key());
    keys.generate();
    EXPECT_NE(keys.public_key(), old_public);
    // The signature was made with the pair that generate has just replaced.
    EXPECT_FALSE(keys.verify("hello"sv, signature));
}

TEST(ed25519, absent_wrong_and_mixed_keys)
{
    ed25519_object keys;
    EXPECT_FALSE(keys.valid());
    EXPECT_TRUE(keys.invalid());
    EXPECT_TRUE(keys.private_key().empty());
    EXPECT_TRUE(keys.public_key().empty());
    EXPECT_EQ(text_of(keys), "[ed25519_keys]\nprivate_key: \npublic_key: \n");
    EXPECT_TRUE(keys.sign("hello"sv).empty());
    // The signature has the right length of 64, so the missing key is enough for a refusal.
    EXPECT_FALSE(keys.verify("hello"sv, std::string(64, 's')));
    // An absent key is not an error to validate, even at level 3; callers that need a key must ask
    // valid, which is false even at level 0.
    EXPECT_NO_THROW(keys.validate(3));
    EXPECT_FALSE(keys.valid(0));

    const std::string a = test::unhex(vectors[1].secret);
    keys.set_private_key(a);
    // One byte on either side of the required 32.
    for (std::size_t size : {31u, 33u}) {
        try {
            keys.set_private_key(std::string(size, 'k'));
            ADD_FAILURE() << "accepted a private key of " << size << " bytes";
        } catch (const security_exception& e) {
            EXPECT_STREQ(e.what(), "Invalid ed25519 private key");
        }
        EXPECT_THROW(keys.set_public_key(std::string(size, 'k')), security_exception);
    }
    // The refused private and public keys changed neither half: the public one is still the one
    // derived from a.
    EXPECT_EQ(keys.private_key(), a);
    EXPECT_EQ(to_hex(keys.public_key()), vectors[1].public_key);

    // A public half that does not belong to the private half is kept as given.
    const std::string b = test::unhex(vectors[2].public_key);
    keys.set_public_key(b);
    // valid does not compare the halves, so a mismatched pair passes.
    EXPECT_TRUE(keys.valid());
    EXPECT_EQ(keys.public_key(), b);
    // Signing uses the private half from row 1 and verifying the public half from row 2, so the
    // object rejects its own signature.
    EXPECT_FALSE(keys.verify("\x72"sv, keys.sign("\x72"sv)));

    keys.set_public_key(std::string(32, '\0'));
    EXPECT_FALSE(keys.valid());
    EXPECT_EQ(text_of(keys), "[ed25519_keys]\nprivate_key: 32 bytes\npublic_key: \n");
    keys.set_private_key(std::string(32, '\0'));
    EXPECT_FALSE(keys.valid_private_key());

    // Drops both halves, and sign is back to returning an empty string.
    keys.clear();
    EXPECT_TRUE(keys.private_key().empty());
    EXPECT_TRUE(keys.sign("hello"sv).empty());
}

TEST(ed25519, verifier_states)
{
    ed25519_verifier empty;
    EXPECT_FALSE(empty.valid());
    EXPECT_FALSE(empty.valid(0));
    EXPECT_TRUE(empty.invalid(0));
    EXPECT_NO_THROW(empty.validate(3));
    // This signature is the right one for the empty message under row 0's key, so it is the absent
    // key that makes the answer false.
    EXPECT_FALSE(empty.verify(""sv, test::unhex(vectors[0].signature)));
    EXPECT_EQ(text_of(empty), "[ed25519_verifier]\npublic_key: \n");

    // The failure line is reached only if the constructor returns, and the text is compared
    // because it must name the public key.
    try {
        ed25519_verifier wrong(std::string(33, 'k'));
        ADD_FAILURE() << "accepted a 33-byte key";
    } catch (const security_exception& e) {
        EXPECT_STREQ(e.what(), "Invalid ed25519 public key");
    }

    ed25519_verifier peer(test::unhex(vectors[0].public_key));
    EXPECT_TRUE(peer.valid());
    EXPECT_EQ(text_of(peer), std::string("[ed25519_verifier]\npublic_key: ") + vectors[0].public_key + "\n");
    EXPECT_THROW(peer.set_public_key(std::string(31, 'k')), security_exception);
    // The 31-byte key was refused before it could replace the stored one.
    EXPECT_EQ(to_hex(peer.public_key()), vectors[0].public_key);
    peer.set_public_key(std::string(32, '\0'));
    EXPECT_FALSE(peer.valid_public_key());
    EXPECT_EQ(text_of(peer), "[ed25519_verifier]\npublic_key: \n");
    peer.clear();
    EXPECT_TRUE(peer.public_key().empty());
}

} // namespace
} // namespace tav
