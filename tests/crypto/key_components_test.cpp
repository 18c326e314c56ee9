/*
 * Exercises key-holding components through the two interfaces each inherits: the component
 * lifecycle (init, shutdown, clear, valid) and the key's own operations. One typed case runs the
 * three server pair classes through the same sequence; separate cases cover the user-side keys,
 * the AES session key and lookup through a parent entity. Tests bind a base reference to choose an
 * interface, because the two can give different answers for the same object.
 */
#include "core/shared_entity.h"
#include "crypto/aes_gcm_component.h"
#include "crypto/dilithium_component.h"
#include "crypto/dilithium_verifier_component.h"
#include "crypto/ed25519_component.h"
#include "crypto/ed25519_verifier_component.h"
#include "crypto/kyber_component.h"
#include "crypto/kyber_encrypter_component.h"

#include <gtest/gtest.h>

namespace tav {
namespace {

std::shared_ptr<entity> make_entity(const std::shared_ptr<entity>& parent = {})
{
    return std::make_shared<shared_entity>(parent);
}

// The server pairs start empty, init makes a pair, shutdown and clear wipe it, and both
// interfaces agree at every step.
template <typename T>
class server_key_component_test : public ::testing::Test
{
};
using server_key_types = ::testing::Types<dilithium_component, ed25519_component, kyber_component>;
TYPED_TEST_SUITE(server_key_component_test, server_key_types);

TYPED_TEST(server_key_component_test, init_generates_and_shutdown_or_clear_wipes)
{
    auto owner = make_entity();
    auto keys = owner->add<TypeParam>();
    component& as_component = *keys;

    EXPECT_FALSE(as_component.valid());
    EXPECT_TRUE(keys->invalid());

    as_component.init();
    EXPECT_TRUE(as_component.valid());
    EXPECT_FALSE(keys->private_key().empty());
    // The copy preserves the first public key, since shutdown and the second init change what the
    // component stores.
    const std::string first = std::string(keys->public_key());

    as_component.shutdown();
    EXPECT_TRUE(as_component.invalid());

    as_component.init();
    // A different public key shows that init after shutdown generates a new pair and does not
    // bring the old one back.
    EXPECT_NE(std::string(keys->public_key()), first);
    keys->clear();
    EXPECT_FALSE(as_component.valid());
    EXPECT_TRUE(keys->public_key().empty());
}

TEST(key_components, verifiers_follow_their_own_lifecycle)
{
    auto server = make_entity();
    auto pairs = server->add<ed25519_component>();
    auto dilithium = server->add<dilithium_component>();
    auto kyber = server->add<kyber_component>();
    pairs->init();
    dilithium->init();
    kyber->init();

    auto user = make_entity(server);
    auto ed = user->add<ed25519_verifier_component>();
    auto di = user->add<dilithium_verifier_component>();
    auto ky = user->add<kyber_encrypter_component>();
    ed->set_public_key(pairs->public_key());
    di->set_public_key(dilithium->public_key());
    ky->set_public_key(kyber->public_key());
    ASSERT_TRUE(ed->valid());
    ASSERT_TRUE(di->valid());

    // Ed25519: shutdown keeps the key, clear drops it.
    static_cast<component&>(*ed).shutdown();
    EXPECT_TRUE(ed->valid());
    static_cast<component&>(*ed).clear();
    EXPECT_FALSE(ed->valid());

    // Dilithium: shutdown drops it.
    static_cast<component&>(*di).shutdown();
    EXPECT_FALSE(di->valid());

    // Kyber: the component lifecycle leaves the key alone; the key's own interface does not.
    component& ky_component = *ky;
    kyber_encrypter& ky_key = *ky;
    ky_component.clear();
    EXPECT_TRUE(ky_key.valid());
    ky_key.clear();
    EXPECT_FALSE(ky_key.valid());
    // Validity as a component does not depend on holding a key here, so code that needs to know
    // whether it can encapsulate must ask the kyber_encrypter side.
    EXPECT_TRUE(ky_component.valid());
}

TEST(key_components, aes_clear_wipes_through_either_interface)
{
    auto device = make_entity();
    auto session = device->add<aes_gcm_component>();
    component& as_component = *session;
    aes& as_key = *session;

    EXPECT_TRUE(as_component.valid()); // empty, but valid as a component
    EXPECT_FALSE(as_key.valid());

    session->generate_key(32);
    ASSERT_TRUE(as_key.valid());
    as_component.clear();
    EXPECT_FALSE(as_key.valid());

    // The first clear wiped the key, so a second one is generated to give the key interface
    // something to wipe.
    session->generate_key(32);
    as_key.clear();
    EXPECT_FALSE(as_key.valid());
    EXPECT_TRUE(as_component.valid());
}

TEST(key_components, found_by_type_through_the_owner_chain)
{
    auto server = make_entity();
    auto pairs = server->add<ed25519_component>();
    auto user = make_entity(server);

    // get looks only at the entity itself and yields null, while find goes on to the parent and
    // returns the very object the server holds.
    EXPECT_EQ(user->get<ed25519_component>(), nullptr);
    EXPECT_EQ(user->find<ed25519_component>(), pairs);
    // The lookup adjusts for the second base: the key interface works on the found object.
    pairs->init();
    auto found = user->find<ed25519_component>();
    // The pair was initialised through the server's pointer; signing through the found one works
    // because both refer to the same object.
    const std::string signature = found->sign("hello");
    EXPECT_TRUE(found->verify("hello", signature));
}

} // namespace
} // namespace tav
