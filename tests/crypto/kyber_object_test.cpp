/*
 * Tests Kyber key agreement and the sealing built on it, with a peer that holds only the public
 * key and an owner that holds the pair. Input of the wrong size and missing keys give an empty
 * result, whereas a box that fails authentication throws. Callers therefore have to handle both
 * outcomes.
 */
#include "crypto/kyber_encrypter.h"
#include "crypto/kyber_object.h"

#include <gtest/gtest.h>

#include <cryptopp/filters.h>

namespace tav {
namespace {

using verification_failed = CryptoPP::HashVerificationFilter::HashVerificationFailed;

// One constant pair, generated on first use, serves both tests, so no test can alter it for the
// other.
const kyber_object& owner()
{
    static const kyber_object object(true);
    return object;
}

TEST(kyber_object, encapsulates_to_the_peer_and_decapsulates)
{
    kyber_encrypter peer(owner().public_key());
    std::string ciphertext;
    std::string secret = peer.encapsulate(ciphertext);
    ASSERT_EQ(secret.size(), 32u);
    ASSERT_EQ(ciphertext.size(), 1568u);
    EXPECT_EQ(owner().decapsulate(ciphertext), secret);

    // A changed ciphertext still opens to 32 bytes, only not to the same ones.
    std::string changed = ciphertext;
    changed[10] ^= 0x01;
    std::string rejected = owner().decapsulate(changed);
    EXPECT_EQ(rejected.size(), 32u);
    EXPECT_NE(rejected, secret);

    // One byte short, one byte long and no private key all return an empty string, which differs
    // from the 32 bytes a changed ciphertext of the right size yields.
    EXPECT_TRUE(owner().decapsulate(ciphertext.substr(0, 1567)).empty());
    EXPECT_TRUE(owner().decapsulate(ciphertext + "x").empty());
    EXPECT_TRUE(kyber_object().decapsulate(ciphertext).empty());

    std::string untouched = "untouched";
    EXPECT_TRUE(kyber_encrypter().encapsulate(untouched).empty());
    EXPECT_TRUE(kyber_object().encapsulate(untouched).empty());
    EXPECT_EQ(untouched, "untouched");
}

TEST(kyber_object, seals_for_the_matching_pair_only)
{
    const std::string data = "session payload";
    kyber_encrypter peer(owner().public_key());
    std::string kem;
    std::string box = peer.encrypt(kem, data);
    ASSERT_EQ(kem.size(), 1568u);
    // Sealing adds 28 bytes, so the 15 bytes of data become 43. The 27-byte prefix used below is
    // shorter than that overhead and is refused before any exception.
    ASSERT_EQ(box.size(), data.size() + 28);
    EXPECT_EQ(owner().decrypt(kem, box), data);

    std::string own_kem;
    std::string own_box = owner().encrypt(own_kem, data);
    EXPECT_EQ(owner().decrypt(own_kem, own_box), data);

    kyber_object stranger(true);
    // Decapsulating with the wrong pair gives another secret and no error, so the mismatch only
    // shows when the box is authenticated.
    EXPECT_THROW(stranger.decrypt(kem, box), verification_failed);
    std::string tampered = box;
    tampered[box.size() / 2] ^= 0x01;
    EXPECT_THROW(owner().decrypt(kem, tampered), verification_failed);
    EXPECT_TRUE(owner().decrypt(kem, box.substr(0, 27)).empty());
    EXPECT_TRUE(owner().decrypt(kem.substr(1), box).empty());

    std::string fresh = "old";
    // Empty data gives an empty box, yet the old content of the first argument is still replaced
    // by a full ciphertext.
    EXPECT_TRUE(peer.encrypt(fresh, "").empty());
    EXPECT_EQ(fresh.size(), 1568u);
}

} // namespace
} // namespace tav
