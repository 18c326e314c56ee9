// The fan-out's choice of targets and its rings, on real entities (no UDP machine: nothing is
// sent, which is what a device without an endpoint or key sees too).
#include "core/global_entity.h"
#include "core/shared_entity.h"
#include "server/data_notify_list_component.h"
#include "server/device_entity.h"
#include "server/device_map_component.h"
#include "server/device_multimap_component.h"
#include "server/notify.h"
#include "server/stored_notify.h"
#include "server/user_component.h"
#include "server/user_entity.h"
#include "server/user_map_component.h"

#include <gtest/gtest.h>

namespace tav {
namespace {

class notify_test : public ::testing::Test
{
protected:
    void SetUp() override
    {
        owner = std::make_shared<shared_entity>();
        devices = owner->add<device_multimap_component>();
        users = owner->add<user_map_component>();
        global_entity = owner;
    }
    void TearDown() override { global_entity.reset(); }

    std::shared_ptr<data_notify_list_component> ring_of(const std::shared_ptr<entity>& user, std::uint32_t key)
    {
        auto device = make_device_entity(user);
        devices->emplace(key, device);
        user->get<device_map_component>()->emplace(key, device);
        return device->get<data_notify_list_component>();
    }
    std::shared_ptr<entity> known_user(std::uint64_t id)
    {
        auto user = make_user_entity(owner);
        const auto profile = user->get<user_component>();
        profile->id = id;
        profile->hash = std::string(64, static_cast<char>(id));
        users->add(user);
        return user;
    }

    std::shared_ptr<shared_entity> owner;
    std::shared_ptr<device_multimap_component> devices;
    std::shared_ptr<user_map_component> users;
};

TEST_F(notify_test, targets_and_storing)
{
    const auto first = known_user(1), second = known_user(2);
    const auto a = ring_of(first, 1), b = ring_of(first, 2), c = ring_of(second, 1);
    // A device still in the multimap whose user entity is gone.
    auto orphan_ring = ring_of(make_user_entity(owner), 3);

    notify_all(test::notify_at(1), true);
    EXPECT_EQ(a->size() + b->size() + c->size(), 3u);
    EXPECT_TRUE(orphan_ring->empty());

    notify_all(test::notify_at(2), false);
    notify_user(99, test::notify_at(3), true); // no such user: nothing, no error
    EXPECT_EQ(a->size() + b->size() + c->size(), 3u);

    notify_user(1, test::notify_at(4), true);
    EXPECT_EQ(a->size(), 2u);
    EXPECT_EQ(b->size(), 2u);
    EXPECT_EQ(c->size(), 1u);

    notify_users({}, test::notify_at(5), true);
    notify_users({2, 99}, test::notify_at(6), true);
    EXPECT_EQ(c->size(), 2u);
    EXPECT_EQ(c->back()->timestamp, 6u);

    // One object shared by every ring.
    EXPECT_EQ(a->front(), c->front());
}

} // namespace
} // namespace tav
