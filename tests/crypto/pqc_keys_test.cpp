// The Dilithium5 and Kyber-1024 key classes hold their keys alike: the same size checks,
// texts, wiping and printing, so one set of cases runs over both.
#include "crypto/dilithium_object.h"
#include "crypto/dilithium_verifier.h"
#include "crypto/kyber_encrypter.h"
#include "crypto/kyber_object.h"

#include "core/hex.h"
#include "core/security_exception.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>

namespace tav {
namespace {

// Tells the typed tests what differs between the algorithms: the classes, the key sizes and the
// names that appear in messages and printed headers. A further algorithm needs the same set of
// members to join the list.
struct dilithium_case
{
    using pair = dilithium_object;
    using peer = dilithium_verifier;
    static constexpr const char* name = "dilithium";
    static constexpr std::size_t private_size = 4864;
    static constexpr std::size_t public_size = 2592;
    // The print functions have a different name for each class; these overloads give the typed
    // tests a single name that selects by argument.
    static void print(std::ostream& out, const pair& keys) { dilithium_keys_print(out, keys); }
    static void print(std::ostream& out, const peer& key) { dilithium_verifier_print(out, key); }
    static constexpr const char* peer_name = "dilithium_verifier";
};

struct kyber_case
{
    using pair = kyber_object;
    using peer = kyber_encrypter;
    static constexpr const char* name = "kyber";
    static constexpr std::size_t private_size = 3168;
    static constexpr std::size_t public_size = 1568;
    static void print(std::ostream& out, const pair& keys) { kyber_keys_print(out, keys); }
    static void print(std::ostream& out, const peer& key) { kyber_encrypter_print(out, key); }
    static constexpr const char* peer_name = "kyber_encrypter";
};

template <class T>
class pqc_keys : public ::testing::Test
{
protected:
    // One generated pair per algorithm for the whole file.
    static const typename T::pair& generated()
    {
        // A static local in a class template exists once per type argument, so each algorithm
        // generates its pair once, on first use. It is const because several tests compare against
        // it.
        static const typename T::pair pair(true);
        return pair;
    }

    // Builds the exact message expected from the exception, for example "Invalid kyber public
    // key".
    static std::string text(const char* what) { return std::string("Invalid ") + T::name + " " + what; }

    // Passes only if the call throws security_exception with exactly the expected text. A call
    // that returns normally is recorded as a failure, and an exception of another type is not
    // caught here.
    static void expect_refused(const std::function<void()>& store, const std::string& expected)
    {
        try {
            store();
            ADD_FAILURE() << "accepted; expected " << expected;
        } catch (const security_exception& e) {
            EXPECT_EQ(e.what(), expected);
        }
    }
};

using algorithms = ::testing::Types<dilithium_case, kyber_case>;
TYPED_TEST_SUITE(pqc_keys, algorithms);

TYPED_TEST(pqc_keys, wrong_sizes_are_refused_and_keep_the_stored_key)
{
    const auto& generated = this->generated();
    typename TypeParam::pair keys;
    // Real keys are stored first, so that the checks after the refusals can show that a failed
    // setter leaves the old value in place.
    keys.set_private_key(generated.private_key());
    keys.set_public_key(generated.public_key());
    typename TypeParam::peer peer(generated.public_key());

    const std::string private_error = this->text("private key"), public_error = this->text("public key");
    // Besides empty input, the sizes sit directly on either side of the right one, for Dilithium
    // 4863 and 4865, so a check that only sets a minimum or a maximum would be caught.
    for (std::size_t size : {std::size_t(0), TypeParam::private_size - 1, TypeParam::private_size + 1}) {
        std::string key(size, 'k');
        // The view, the pointer with length and the moved string are separate ways in, and each
        // has to apply the size check.
        this->expect_refused([&] { keys.set_private_key(std::string_view(key)); }, private_error);
        this->expect_refused([&] { keys.set_private_key(key.data(), key.size()); }, private_error);
        this->expect_refused([&] { keys.set_private_key(std::string(key)); }, private_error);
    }
    for (std::size_t size : {TypeParam::public_size - 1, TypeParam::public_size + 1}) {
        std::string key(size, 'k');
        this->expect_refused([&] { keys.set_public_key(std::string(key)); }, public_error);
        this->expect_refused([&] { peer.set_public_key(std::string_view(key)); }, public_error);
        // The constructor must refuse a wrong size as the setters do, so no peer object comes into
        // being with such a key.
        this->expect_refused([&] { typename TypeParam::peer refused(key.data(), key.size()); }, public_error);
    }
    EXPECT_EQ(keys.private_key(), generated.private_key());
    EXPECT_EQ(keys.public_key(), generated.public_key());
    EXPECT_EQ(peer.public_key(), generated.public_key());

    // The moved forms take the string over.
    std::string moved = generated.public_key();
    peer.set_public_key(std::move(moved));
    // The language only promises that a moved-from string is valid, not that it is empty. The
    // setter has to ensure it, so that the caller's string no longer shows the key.
    EXPECT_TRUE(moved.empty());
    EXPECT_EQ(peer.public_key(), generated.public_key());
    moved = generated.private_key();
    // The same string is filled again and handed over, this time with the private key, where a
    // leftover copy would matter most.
    keys.set_private_key(std::move(moved));
    EXPECT_TRUE(moved.empty());
    EXPECT_EQ(keys.private_key(), generated.private_key());
}

TYPED_TEST(pqc_keys, a_null_pointer_of_the_exact_size_is_refused_and_keeps_the_stored_key)
{
    const auto& generated = this->generated();
    typename TypeParam::pair keys;
    keys.set_private_key(generated.private_key());
    keys.set_public_key(generated.public_key());
    typename TypeParam::peer peer(generated.public_key());

    const std::string private_error = this->text("private key"), public_error = this->text("public key");
    // The length is exactly right, so a size check alone would let this through and the copy would
    // read from null. The pointer has to be tested as well.
    this->expect_refused([&] { keys.set_private_key(nullptr, TypeParam::private_size); }, private_error);
    this->expect_refused([&] { keys.set_public_key(nullptr, TypeParam::public_size); }, public_error);
    this->expect_refused([&] { peer.set_public_key(nullptr, TypeParam::public_size); }, public_error);
    this->expect_refused([&] { typename TypeParam::peer refused(nullptr, TypeParam::public_size); }, public_error);
    EXPECT_EQ(keys.private_key(), generated.private_key());
    EXPECT_EQ(keys.public_key(), generated.public_key());
    EXPECT_EQ(peer.public_key(), generated.public_key());
}

TYPED_TEST(pqc_keys, clear_generate_and_validate)
{
    typename TypeParam::pair keys;
    EXPECT_TRUE(keys.invalid());
    // A default-constructed pair holds nothing, and validate reports that by throwing where valid
    // and invalid return a bool.
    this->expect_refused([&] { keys.validate(); }, this->text("keys"));

    keys.generate();
    EXPECT_TRUE(keys.valid());
    EXPECT_NO_THROW(keys.validate());
    std::string first = keys.public_key();
    // Generating again on an object that already holds keys must replace them, not append to them
    // or keep them; the sizes and the changed public key show this.
    keys.generate();
    EXPECT_EQ(keys.private_key().size(), TypeParam::private_size);
    EXPECT_EQ(keys.public_key().size(), TypeParam::public_size);
    EXPECT_NE(keys.public_key(), first);

    keys.clear();
    EXPECT_TRUE(keys.private_key().empty());
    EXPECT_TRUE(keys.public_key().empty());
    // After clear the object behaves like a new one, down to the text of the exception.
    this->expect_refused([&] { keys.validate(); }, this->text("keys"));

    typename TypeParam::peer peer(this->generated().public_key());
    EXPECT_TRUE(peer.valid());
    peer.clear();
    EXPECT_TRUE(peer.invalid());
    EXPECT_TRUE(peer.public_key().empty());
    // A peer holds a single key, so its message ends in "key" where the pair's ends in "keys".
    this->expect_refused([&] { peer.validate(); }, this->text("key"));
}

TYPED_TEST(pqc_keys, print_shows_the_private_key_only_as_its_length)
{
    const std::string header = std::string("[") + TypeParam::name + "_keys]\n";
    std::ostringstream empty;
    TypeParam::print(empty, typename TypeParam::pair());
    // Without keys both values are left blank; the private key line does not read "0 bytes".
    EXPECT_EQ(empty.str(), header + "private_key: \npublic_key: \n");

    const auto& generated = this->generated();
    std::ostringstream full;
    TypeParam::print(full, generated);
    // Only the size of the private key appears, for Kyber "private_key: 3168 bytes", while the
    // public key is written out in hex. Comparing the whole output would expose any additional
    // text, including key material.
    EXPECT_EQ(full.str(), header + "private_key: " + std::to_string(TypeParam::private_size)
            + " bytes\npublic_key: " + to_hex(generated.public_key()) + "\n");

    std::ostringstream peer;
    TypeParam::print(peer, typename TypeParam::peer(generated.public_key()));
    EXPECT_EQ(peer.str(),
        std::string("[") + TypeParam::peer_name + "]\npublic_key: " + to_hex(generated.public_key()) + "\n");
}

} // namespace
} // namespace tav
