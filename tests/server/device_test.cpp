/*
 * Checks the state the server keeps for a device: its ring of notifies, the endpoint it was last
 * seen at, and its place under a user and in the owner's multimap. The fixture builds a fresh
 * owner, user and device for each test, so nothing carries over between them. The ring tests push
 * timestamped notifies and compare what collect hands back. The last test goes through
 * find_or_make_device_entity instead and counts the entries at both levels.
 */
#include "core/shared_entity.h"
#include "core/time_component.h"
#include "crypto/aes_gcm_component.h"
#include "server/data_notify_list_component.h"
#include "server/device_component.h"
#include "server/device_entity.h"
#include "server/device_map_component.h"
#include "server/device_multimap_component.h"
#include "server/user_entity.h"
#include "server/stored_notify.h"

#include <boost/asio/ip/address.hpp>

#include <gtest/gtest.h>

#include <vector>

namespace tav {
namespace {

using endpoint = boost::asio::ip::udp::endpoint;

using test::notify_at;

// Reduces a collected list to its timestamps in list order, so one comparison checks both which
// notifies are left and their order.
std::vector<std::uint64_t> timestamps(const data_notify_list_component::notify_list& list)
{
    std::vector<std::uint64_t> result;
    for (const auto& notify : list)
        result.push_back(notify->timestamp);
    return result;
}

class device_test : public ::testing::Test
{
protected:
    void SetUp() override
    {
        owner = std::make_shared<shared_entity>();
        all = owner->add<device_multimap_component>();
        user = make_user_entity(owner);
        device = make_device_entity(user);
        ring = device->get<data_notify_list_component>();
    }

    std::shared_ptr<shared_entity> owner;
    std::shared_ptr<device_multimap_component> all;
    std::shared_ptr<entity> user;
    std::shared_ptr<device_entity> device;
    std::shared_ptr<data_notify_list_component> ring;
};

TEST_F(device_test, new_device_has_its_components)
{
    EXPECT_TRUE(device->get<aes_gcm_component>());
    EXPECT_TRUE(device->get<aes_gcm_component>()->empty());
    EXPECT_TRUE(device->get<time_component>());
    // The ring's storage comes with its first notify: an idle device holds none.
    EXPECT_EQ(ring->capacity(), 0u);
    ring->push(notify_at(1));
    EXPECT_EQ(ring->capacity(), 128u);
    EXPECT_EQ(device->get_entity(), user);

    const auto identity = device->get<device_component>();
    EXPECT_EQ(identity->endpoint.get(), endpoint());
    EXPECT_EQ(identity->endpoint.get().address().to_string(), "0.0.0.0");

    // A device from make_device_entity has no valid time until its first update.
    EXPECT_FALSE(device->get<time_component>()->valid());
    device->update();
    EXPECT_TRUE(device->get<time_component>()->valid());
}

TEST_F(device_test, ring_keeps_the_newest_128_of_129)
{
    // One push more than the ring holds: the 129th displaces timestamp 1, leaving 2 to 129.
    for (std::uint64_t t = 1; t <= 129; ++t)
        ring->push(notify_at(t));
    const auto all_entries = ring->collect(0);
    ASSERT_EQ(all_entries.size(), 128u);
    EXPECT_EQ(all_entries.front()->timestamp, 2u);
    EXPECT_EQ(all_entries.back()->timestamp, 129u);
}

TEST_F(device_test, ring_collect_removes_what_the_client_has_seen)
{
    for (std::uint64_t t : {10, 20, 30})
        ring->push(notify_at(t));

    // 10 is at or below 15, so it is dropped; 20 and 30 are returned but stay in the ring, and the
    // same call gives them again.
    EXPECT_EQ(timestamps(ring->collect(15)), (std::vector<std::uint64_t>{20, 30}));
    EXPECT_EQ(timestamps(ring->collect(15)), (std::vector<std::uint64_t>{20, 30}));
    // A lower bound does not bring 10 back: collect removed it rather than just filtering it out.
    EXPECT_EQ(timestamps(ring->collect(0)), (std::vector<std::uint64_t>{20, 30}));
    // The bound is inclusive, so a notify stamped exactly 30 counts as seen.
    EXPECT_TRUE(ring->collect(30).empty());
    EXPECT_EQ(ring->size(), 0u);

    ring->push(notify_at(40));
    ring->reset();
    EXPECT_TRUE(ring->collect(0).empty());
    ring->push(notify_at(50));
    ring->clear();
    // Clearing empties the ring but keeps its storage.
    EXPECT_EQ(ring->capacity(), 128u);
    EXPECT_TRUE(ring->empty());
}

TEST_F(device_test, endpoint_follows_pings)
{
    const auto identity = device->get<device_component>();
    const endpoint v6(boost::asio::ip::make_address("fe80::1%1"), 5000);
    // The result tells whether the endpoint changed, so repeating the same one gives false.
    EXPECT_TRUE(identity->endpoint.update(v6));
    EXPECT_FALSE(identity->endpoint.update(v6));
    EXPECT_EQ(identity->endpoint.get(), v6);

    // The same address in another scope is another endpoint.
    const endpoint other_scope(boost::asio::ip::make_address("fe80::1%2"), 5000);
    EXPECT_TRUE(identity->endpoint.update(other_scope));

    EXPECT_TRUE(identity->endpoint.reset()); // a ping over TCP
    EXPECT_EQ(identity->endpoint.get(), endpoint());

    identity->device_id = 1;
    identity->global_id = 2;
    // Every field is given a non-default value first, so the checks below can only pass if clear
    // wipes them.
    identity->endpoint.set(v6);
    identity->clear();
    EXPECT_EQ(identity->device_id, 0u);
    EXPECT_EQ(identity->global_id, 0u);
    EXPECT_FALSE(identity->endpoint.has_port());
}

TEST_F(device_test, find_or_make_creates_once_per_device_id)
{
    const auto first = find_or_make_device_entity(user, 7, 9);
    EXPECT_EQ(find_or_make_device_entity(user, 7, 9), first);
    const auto identity = first->get<device_component>();
    EXPECT_EQ(identity->device_id, 7u);
    EXPECT_EQ(identity->global_id, 9u);
    // Unlike the fixture's device, one made here already has a valid time without a call to
    // update.
    EXPECT_TRUE(first->get<time_component>()->valid());
    EXPECT_EQ(first->get_entity(), user);

    // Two calls left one entry, and the fixture's own device is not counted in the map.
    EXPECT_EQ(user->get<device_map_component>()->size(), 1u);
    // Another user's device with the same id sits beside it in the owner's multimap.
    const auto other = find_or_make_device_entity(make_user_entity(owner), 7, 1);
    EXPECT_NE(other, first);
    EXPECT_EQ(all->count(7), 2u);
}

} // namespace
} // namespace tav
