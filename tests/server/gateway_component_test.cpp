// The push gateway's life cycle: construction with the default endpoint, init, start on its
// own loop and threads, stop letting queued work finish, join leaving nothing behind.
#include "server/gateway_component.h"

#include "core/shared_entity.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>

#include <gtest/gtest.h>

#include <future>

namespace tav {
namespace {

class gateway_component_test : public ::testing::Test
{
protected:
    std::shared_ptr<shared_entity> owner = std::make_shared<shared_entity>();
    std::shared_ptr<gateway_component> gateway = owner->add<gateway_component>();
};

TEST_F(gateway_component_test, made_disabled_with_the_default_endpoint)
{
    EXPECT_EQ(gateway->host, "gateway.invalid");
    EXPECT_EQ(gateway->port, 1337);
    EXPECT_TRUE(gateway->gateway_hash.empty());
    EXPECT_EQ(gateway->get_thread_count(), 4);
    EXPECT_TRUE(gateway->disabled());
    EXPECT_TRUE(gateway->valid());
    EXPECT_EQ(gateway->size(), 0u);
    EXPECT_FALSE(gateway->get_pool().valid()) << "no endpoint before init";

    gateway->host = "push.example.test";
    gateway->port = 9000;
    gateway->init();
    EXPECT_EQ(gateway->get_pool().host, "push.example.test");
    EXPECT_EQ(gateway->get_pool().port, 9000);

    gateway->port = 0;
    EXPECT_FALSE(gateway->valid());
    gateway->port = 1;
    gateway->host.clear();
    EXPECT_FALSE(gateway->valid());

    gateway->set_flags(gateway_component::enabled_flag);
    EXPECT_TRUE(gateway->enabled());
}

TEST_F(gateway_component_test, thread_count_follows_the_servers)
{
    const std::pair<std::uint32_t, std::uint16_t> cases[] = {{0, 1}, {1, 1}, {2, 1}, {3, 1}, {5, 2},
                                                              {8, 4}, {9, 4}, {10, 4}, {64, 4}};
    for (const auto& [server, expected] : cases)
        EXPECT_EQ(gateway_component::thread_count_for(server), expected) << server;
}

TEST_F(gateway_component_test, runs_its_own_loop_until_stopped_and_joined)
{
    gateway->set_flags(gateway_component::enabled_flag);
    gateway->set_thread_count(2);
    gateway->init();
    gateway->start();
    EXPECT_EQ(gateway->thread_size(), 2u);

    std::promise<void> ran;
    boost::asio::post(gateway->get_io_context(), [&] { ran.set_value(); });
    ran.get_future().wait();

    // Work queued before the stop still runs: the loop ends only when it has none left.
    std::promise<void> drained;
    boost::asio::post(gateway->get_io_context(), [&] { drained.set_value(); });
    gateway->stop();
    gateway->join();
    EXPECT_EQ(drained.get_future().wait_for(std::chrono::seconds(0)), std::future_status::ready);
    EXPECT_EQ(gateway->thread_size(), 0u);
    EXPECT_EQ(gateway->size(), 0u);

    // A restart after a stop serves again.
    gateway->start();
    std::promise<void> again;
    boost::asio::post(gateway->get_io_context(), [&] { again.set_value(); });
    again.get_future().wait();
    gateway->stop();
    gateway->join();
}

TEST_F(gateway_component_test, stop_and_join_of_a_gateway_never_started_return_at_once)
{
    gateway->init();
    gateway->stop();
    gateway->join();
    EXPECT_EQ(gateway->thread_size(), 0u);
}

// Work that never runs out: each run posts the next. It holds the token, so the token's count
// shows whether a copy is still queued or running.
struct endless_work
{
    boost::asio::io_context* io;
    std::shared_ptr<std::promise<void>> started;
    std::shared_ptr<int> token;

    void operator()()
    {
        if (started) {
            started->set_value();
            started.reset();
        }
        boost::asio::post(*io, endless_work{io, nullptr, token});
    }
};

TEST_F(gateway_component_test, destroyed_while_running)
{
    gateway->set_thread_count(2);
    gateway->start();
    auto started = std::make_shared<std::promise<void>>();
    auto running = started->get_future();
    const auto token = std::make_shared<int>(0);
    boost::asio::post(gateway->get_io_context(), endless_work{&gateway->get_io_context(), started, token});
    running.wait();
    started.reset();

    // Never stopped: the destructor alone ends the busy loop, joins its threads and drops the
    // work still queued, so nothing is left running or holding the token.
    const std::weak_ptr<gateway_component> watch = gateway;
    owner.reset();
    gateway.reset();
    EXPECT_TRUE(watch.expired());
    EXPECT_EQ(token.use_count(), 1);
}

} // namespace
} // namespace tav
