// Several workers at once on the state that pings, commands, the fan-out and the console
// share; run under the thread sanitizer this shows the fields are guarded.
#include "core/shared_entity.h"
#include "server/data_notify_list_component.h"
#include "server/device_component.h"
#include "server/device_entity.h"
#include "server/user_component.h"
#include "server/user_entity.h"
#include "server/user_map_component.h"
#include "server/stored_notify.h"

#include <boost/asio/ip/address.hpp>

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace tav {
namespace {

TEST(shared_state, workers_share_device_and_user_state)
{
    const auto owner = std::make_shared<shared_entity>();
    const auto users = owner->add<user_map_component>();
    const auto user = make_user_entity(owner);
    const auto profile = user->get<user_component>();
    profile->id = 1;
    profile->hash = "h";
    ASSERT_TRUE(users->add(user));
    const auto device = find_or_make_device_entity(user, 1, 1);
    const auto identity = device->get<device_component>();
    const auto ring = device->get<data_notify_list_component>();

    constexpr int rounds = 200;
    std::vector<std::thread> workers;
    for (int w = 0; w < 4; ++w)
        workers.emplace_back([&, w] {
            const boost::asio::ip::udp::endpoint sender(boost::asio::ip::make_address("::1"),
                                                        static_cast<unsigned short>(1000 + w));
            for (int i = 0; i < rounds; ++i) {
                identity->endpoint.update(sender);
                EXPECT_NE(identity->endpoint.get().port(), 0);
                profile->set_name(w % 2 ? "odd" : "even");
                EXPECT_FALSE(profile->get_name().empty());
                profile->set_flags(w % 2 ? user_component::bit_admin : user_component::bit_blacklisted, i % 2 == 0);
                profile->modified.store(static_cast<std::uint64_t>(i));
                ring->push(test::notify_at(static_cast<std::uint64_t>(i + 1)));
                ring->collect(static_cast<std::uint64_t>(i));
                EXPECT_EQ(users->get_by_hash("h"), user);
            }
        });
    for (auto& worker : workers)
        worker.join();

    EXPECT_LE(ring->size(), data_notify_list_component::default_capacity);
    // Each worker left its bit clear on its last round; no change was lost to another's.
    EXPECT_EQ(profile->flags.load() & (user_component::bit_admin | user_component::bit_blacklisted), 0u);
}

} // namespace
} // namespace tav
