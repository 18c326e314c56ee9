/*
 * Signs with a generated Dilithium pair and verifies through both the signing object and a
 * verifier that holds just the public key. Unusable input shows in the result, an empty signature
 * or false, and not as an exception.
 */
#include "crypto/dilithium_object.h"
#include "crypto/dilithium_verifier.h"

#include <gtest/gtest.h>

namespace tav {
namespace {

TEST(dilithium_object, signs_and_verifies_through_both_classes)
{
    const dilithium_object signer(true);
    const std::string message = "handshake";
    std::string signature = signer.sign(message);
    ASSERT_EQ(signature.size(), 4595u);
    EXPECT_TRUE(signer.verify(message, signature));

    dilithium_verifier verifier(signer.public_key());
    EXPECT_TRUE(verifier.verify(message, signature));
    EXPECT_FALSE(verifier.verify("handshakE", signature));

    std::string tampered = signature;
    // The length stays at 4595, so this reaches the signature check and not just a size test.
    tampered[100] ^= 0x01;
    EXPECT_FALSE(verifier.verify(message, tampered));
    EXPECT_FALSE(signer.verify(message, tampered));
    EXPECT_FALSE(verifier.verify(message, signature.substr(0, 4594)));
    EXPECT_FALSE(verifier.verify("", signature));
    EXPECT_FALSE(verifier.verify(message, ""));
    EXPECT_FALSE(dilithium_verifier().verify(message, signature));
    // A well-formed public key from another pair: the signature is intact but belongs to a
    // different signer.
    EXPECT_FALSE(dilithium_verifier(dilithium_object(true).public_key()).verify(message, signature));

    EXPECT_TRUE(signer.sign("").empty());
    EXPECT_TRUE(signer.sign(nullptr, 5).empty());
    dilithium_object public_only;
    // Enough to verify, but not to sign.
    public_only.set_public_key(signer.public_key());
    EXPECT_TRUE(public_only.sign(message).empty());
    EXPECT_TRUE(public_only.verify(message, signature));
}

} // namespace
} // namespace tav
