#include "core/context_component.h"
#include "core/shared_entity.h"
#include "crypto/kyber_encrypter_component.h"

#include <gtest/gtest.h>

namespace tav {
namespace {

// The key component has the component base second: the typed lookup must find the whole
// object from the stored component pointer, and find nothing on an entity that lacks it.
TEST(component_lookup, typed_get_finds_a_component_behind_its_second_base)
{
    auto owner = std::make_shared<shared_entity>();
    owner->add<context_component>();
    auto user = std::make_shared<shared_entity>(owner);
    auto added = user->add<kyber_encrypter_component>();
    auto found = user->get<kyber_encrypter_component>();
    ASSERT_TRUE(found);
    EXPECT_EQ(found.get(), added.get());
    EXPECT_FALSE(owner->get<kyber_encrypter_component>());
    EXPECT_FALSE(user->get<context_component>());
    EXPECT_TRUE(user->find<context_component>());
}

} // namespace
} // namespace tav
