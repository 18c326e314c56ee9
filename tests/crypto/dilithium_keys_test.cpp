/*
 * Checks how Dilithium keys are stored, generated, cleared, printed and used for signing. The
 * setters accept one exact length, 4864 bytes for a private key and 2592 for a public one, and
 * throw security_exception for another without touching the stored key. Signing and verifying do
 * not throw on unusable input: sign returns an empty string and verify returns false. The tests
 * share one generated signer, which is const so that no test can change it for the next.
 */
#include "crypto/dilithium_keys.h"
#include "crypto/dilithium_object.h"
#include "crypto/dilithium_verifier.h"

#include "core/hex.h"
#include "core/security_exception.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>

namespace tav {
namespace {

// One generated pair for the whole file: generation is the slow part.
const dilithium_object& signer()
{
    // Built on the first call and kept until the program ends; being const, it can be handed out
    // by reference.
    static const dilithium_object object(true);
    return object;
}

// Runs the call and compares the whole exception text, since the messages tell private, public and
// missing keys apart. An exception of another type passes through and fails the test in the
// framework.
void expect_refused(const std::function<void()>& store, const char* text)
{
    try {
        store();
        ADD_FAILURE() << "accepted; expected " << text;
    } catch (const security_exception& e) {
        EXPECT_STREQ(e.what(), text);
    }
}

TEST(dilithium_keys, wrong_sizes_are_refused_and_keep_the_stored_key)
{
    dilithium_keys keys;
    keys.set_private_key(signer().private_key());
    keys.set_public_key(signer().public_key());
    dilithium_verifier verifier(signer().public_key());

    // Empty, one byte short and one byte long; the three calls below cover the view, pointer and
    // movable string forms of the setter.
    for (std::size_t size : {std::size_t(0), std::size_t(4863), std::size_t(4865)}) {
        std::string key(size, 'k');
        expect_refused([&] { keys.set_private_key(std::string_view(key)); }, "Invalid dilithium private key");
        expect_refused([&] { keys.set_private_key(key.data(), key.size()); }, "Invalid dilithium private key");
        expect_refused([&] { keys.set_private_key(std::string(key)); }, "Invalid dilithium private key");
    }
    for (std::size_t size : {std::size_t(2591), std::size_t(2593)}) {
        std::string key(size, 'k');
        expect_refused([&] { keys.set_public_key(std::string(key)); }, "Invalid dilithium public key");
        expect_refused([&] { verifier.set_public_key(std::string_view(key)); }, "Invalid dilithium public key");
        // The constructor applies the same length check, so a verifier cannot start out with a key
        // of the wrong size.
        expect_refused([&] { dilithium_verifier refused(key.data(), key.size()); }, "Invalid dilithium public key");
    }
    // The length is checked before anything is stored, so the refused calls leave all three keys
    // as they were.
    EXPECT_EQ(keys.private_key(), signer().private_key());
    EXPECT_EQ(keys.public_key(), signer().public_key());
    EXPECT_EQ(verifier.public_key(), signer().public_key());

    // An accepted rvalue is moved from, and the caller's string ends up empty.
    std::string moved = signer().public_key();
    keys.set_public_key(std::move(moved));
    EXPECT_TRUE(moved.empty());
    EXPECT_EQ(keys.public_key(), signer().public_key());
}

TEST(dilithium_keys, clear_generate_and_validate)
{
    dilithium_keys keys;
    EXPECT_TRUE(keys.invalid());
    // Missing keys make validate throw, unlike the Ed25519 classes, whose validate accepts them.
    expect_refused([&] { keys.validate(); }, "Invalid dilithium keys");

    keys.generate();
    EXPECT_TRUE(keys.valid());
    EXPECT_NO_THROW(keys.validate());
    // A copy, because the second generate replaces both halves.
    std::string first = keys.public_key();
    keys.generate();
    EXPECT_EQ(keys.private_key().size(), 4864u);
    EXPECT_EQ(keys.public_key().size(), 2592u);
    EXPECT_NE(keys.public_key(), first);

    keys.clear();
    EXPECT_TRUE(keys.private_key().empty());
    EXPECT_TRUE(keys.public_key().empty());
    expect_refused([&] { keys.validate(); }, "Invalid dilithium keys");

    dilithium_verifier verifier(signer().public_key());
    EXPECT_TRUE(verifier.valid());
    verifier.clear();
    EXPECT_FALSE(verifier.valid());
    // The verifier holds one key and its text says "key", where the pair says "keys".
    expect_refused([&] { verifier.validate(); }, "Invalid dilithium key");
}

TEST(dilithium_object, signs_and_verifies_through_both_classes)
{
    const std::string message = "handshake";
    std::string signature = signer().sign(message);
    ASSERT_EQ(signature.size(), 4595u);
    EXPECT_TRUE(signer().verify(message, signature));

    dilithium_verifier verifier(signer().public_key());
    EXPECT_TRUE(verifier.verify(message, signature));
    EXPECT_FALSE(verifier.verify("handshakE", signature));

    std::string tampered = signature;
    // One flipped bit inside the signature; its length stays right, so the refusal comes from the
    // verification itself.
    tampered[100] ^= 0x01;
    EXPECT_FALSE(verifier.verify(message, tampered));
    EXPECT_FALSE(signer().verify(message, tampered));
    EXPECT_FALSE(verifier.verify(message, signature.substr(0, 4594)));
    EXPECT_FALSE(verifier.verify("", signature));
    EXPECT_FALSE(verifier.verify(message, ""));
    // Without a key, verify answers false and does not throw.
    EXPECT_FALSE(dilithium_verifier().verify(message, signature));

    EXPECT_TRUE(signer().sign("").empty());
    EXPECT_TRUE(signer().sign(nullptr, 5).empty());
    // With the public half alone, sign returns an empty string while verify works in full.
    dilithium_object public_only;
    public_only.set_public_key(signer().public_key());
    EXPECT_TRUE(public_only.sign(message).empty());
    EXPECT_TRUE(public_only.verify(message, signature));
}

TEST(dilithium_keys, print_shows_no_private_key)
{
    std::ostringstream empty;
    dilithium_keys_print(empty, dilithium_keys());
    EXPECT_EQ(empty.str(), "[dilithium_keys]\nprivate_key: \npublic_key: \n");

    std::ostringstream full;
    // The signer is printed as its keys: the private one appears only as a byte count, the public
    // one in hex. An absent key leaves its line blank, as above.
    dilithium_keys_print(full, signer());
    EXPECT_EQ(full.str(),
        "[dilithium_keys]\nprivate_key: 4864 bytes\npublic_key: " + to_hex(signer().public_key()) + "\n");

    dilithium_verifier verifier;
    std::ostringstream text;
    dilithium_verifier_print(text, verifier);
    EXPECT_EQ(text.str(), "[dilithium_verifier]\npublic_key: \n");
}

} // namespace
} // namespace tav
